<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>PortWatch</name>
    <message>
        <source>The bus could not be watched for further boards: no thread could be made</source>
        <translation>无法监视总线上的其他开发板：无法创建线程</translation>
    </message>
</context>
<context>
    <name>BoardListView</name>
    <message>
        <source>Boards</source>
        <translation>开发板</translation>
    </message>
    <message>
        <source>low speed</source>
        <translation>低速</translation>
    </message>
    <message>
        <source>full speed</source>
        <translation>全速</translation>
    </message>
    <message>
        <source>high speed</source>
        <translation>高速</translation>
    </message>
    <message>
        <source>super speed</source>
        <translation>超高速</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>not connected</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>connecting</source>
        <translation>正在连接</translation>
    </message>
    <message>
        <source>denied</source>
        <translation>无权访问</translation>
    </message>
    <message>
        <source>in use</source>
        <translation>被占用</translation>
    </message>
    <message>
        <source>not answering</source>
        <translation>无应答</translation>
    </message>
    <message>
        <source>flashing %1 %</source>
        <translation>正在烧写 %1 %</translation>
    </message>
    <message>
        <source>done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>ready</source>
        <translation>就绪</translation>
    </message>
</context>
<context>
    <name>TMainWidget</name>
    <message>
        <source>A new board on %1: %2</source>
        <translation>%1 上有一块新开发板：%2</translation>
    </message>
    <message>
        <source>A new board on %1, waiting to be picked in the list: %2</source>
        <translation>%1 上有一块新开发板，等待在列表中选择：%2</translation>
    </message>
</context>
<context>
    <name>AllBoardsRun</name>
    <message>
        <source>refused: %1</source>
        <translation>已拒绝：%1</translation>
    </message>
    <message>
        <source>done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>failed: %1</source>
        <translation>失败：%1</translation>
    </message>
</context>
<context>
    <name>TConfigView</name>
    <message>
        <source>All boards</source>
        <translation>所有开发板</translation>
    </message>
    <message>
        <source>Flashing 1 board ...</source>
        <translation>正在烧写 1 块开发板 ...</translation>
    </message>
    <message>
        <source>Flashing %1 boards at once ...</source>
        <translation>正在同时烧写 %1 块开发板 ...</translation>
    </message>
    <message>
        <source>The board on %1 was lost and has not come back. Which board is to be flashed?</source>
        <translation>%1 上的开发板已断开且未重新连接。要烧写哪一块开发板？</translation>
    </message>
    <message>
        <source>%1 of %2 boards done.</source>
        <translation>%2 块开发板中 %1 块完成。</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>PortControls</name>
    <message>
        <source>DTR</source>
        <translation>DTR</translation>
    </message>
    <message>
        <source>RTS</source>
        <translation>RTS</translation>
    </message>
    <message>
        <source>Send BREAK</source>
        <translation>发送 BREAK</translation>
    </message>
    <message>
        <source>Reconnect</source>
        <translation>自动重连</translation>
    </message>
    <message>
        <source>Open the port again when it comes back after it was lost</source>
        <translation>串口断开后重新出现时自动再次打开</translation>
    </message>
    <message>
        <source>The port does not report this line.</source>
        <translation>该串口不报告此信号线的状态。</translation>
    </message>
    <message>
        <source>The port %1 cannot set %2: %3</source>
        <translation>串口 %1 无法设置 %2：%3</translation>
    </message>
    <message>
        <source>The port %1 cannot send a break: %2</source>
        <translation>串口 %1 无法发送 BREAK：%2</translation>
    </message>
</context>
<context>
    <name>LogControls</name>
    <message>
        <source>Log File</source>
        <translation>日志文件</translation>
    </message>
    <message>
        <source>Stop Log</source>
        <translation>停止记录</translation>
    </message>
    <message>
        <source>Start Log…</source>
        <translation>开始记录…</translation>
    </message>
    <message>
        <source>Raw bytes</source>
        <translation>原始字节</translation>
    </message>
    <message>
        <source>Text with timestamps</source>
        <translation>带时间戳的文本</translation>
    </message>
    <message>
        <source>The log file %1 cannot be opened: %2</source>
        <translation>无法打开日志文件 %1：%2</translation>
    </message>
    <message>
        <source>Logging to %1 has stopped: %2</source>
        <translation>写入日志 %1 已停止：%2</translation>
    </message>
</context>
<context>
    <name>SerialPortDialog</name>
    <message>
        <source>The port %1 does not take the speed %2: %3</source>
        <translation>串口 %1 不支持波特率 %2：%3</translation>
    </message>
    <message>
        <source>The port %1 does not take %2 data bits: %3</source>
        <translation>串口 %1 不支持 %2 位数据位：%3</translation>
    </message>
    <message>
        <source>The port %1 does not take the parity %2: %3</source>
        <translation>串口 %1 不支持校验方式 %2：%3</translation>
    </message>
    <message>
        <source>The port %1 does not take %2 stop bits: %3</source>
        <translation>串口 %1 不支持 %2 位停止位：%3</translation>
    </message>
    <message>
        <source>Reconnected to %1.</source>
        <translation>已重新连接到 %1。</translation>
    </message>
</context>
</TS>

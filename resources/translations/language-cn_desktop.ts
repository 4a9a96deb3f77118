<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>SuspendWhileFlashing</name>
    <message>
        <source>A board is being flashed</source>
        <translation>正在烧写开发板</translation>
    </message>
</context>
<context>
    <name>WindowAccessibility</name>
    <message>
        <source>%1: path</source>
        <translation>%1：路径</translation>
    </message>
    <message>
        <source>Browse for %1</source>
        <translation>浏览选择 %1</translation>
    </message>
    <message>
        <source>HDMI resolution</source>
        <translation>HDMI 分辨率</translation>
    </message>
    <message>
        <source>RAM address of the user bin</source>
        <translation>user-bin 的 RAM 地址</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>日志</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>进度</translation>
    </message>
    <message>
        <source>Home page</source>
        <translation>主页</translation>
    </message>
</context>
<context>
    <name>TerminalNames</name>
    <message>
        <source>Port open</source>
        <translation>端口已打开</translation>
    </message>
    <message>
        <source>Port closed</source>
        <translation>端口已关闭</translation>
    </message>
    <message>
        <source>Received data</source>
        <translation>接收的数据</translation>
    </message>
    <message>
        <source>Text to send</source>
        <translation>要发送的文本</translation>
    </message>
    <message>
        <source>Auto send interval in ms</source>
        <translation>自动发送间隔（毫秒）</translation>
    </message>
    <message>
        <source>Auto send type</source>
        <translation>自动发送类型</translation>
    </message>
    <message>
        <source>File to send</source>
        <translation>要发送的文件</translation>
    </message>
    <message>
        <source>Browse for the file to send</source>
        <translation>浏览选择要发送的文件</translation>
    </message>
    <message>
        <source>Encoding of received text</source>
        <translation>接收文本的编码</translation>
    </message>
    <message>
        <source>What Enter sends</source>
        <translation>回车键发送的内容</translation>
    </message>
    <message>
        <source>Lines kept</source>
        <translation>保留行数</translation>
    </message>
    <message>
        <source>Protocol for sending files</source>
        <translation>发送文件的协议</translation>
    </message>
    <message>
        <source>Kind of log</source>
        <translation>日志类型</translation>
    </message>
    <message>
        <source>Log file</source>
        <translation>日志文件</translation>
    </message>
</context>
</TS>

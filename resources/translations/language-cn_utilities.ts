<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>TabWidget</name>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Serial Port</source>
        <translation>串口</translation>
    </message>
    <message>
        <source>Utilities</source>
        <translation>实用工具</translation>
    </message>
</context>
<context>
    <name>MiscToolsWidget</name>
    <message>
        <source>CardScribe</source>
        <translation>CardScribe</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>未找到</translation>
    </message>
</context>
<context>
    <name>TMainWidget</name>
    <message>
        <source>Board found, but access was denied: run 'tessalink-cli udev' for the steps</source>
        <translation>已找到开发板，但没有访问权限：运行 'tessalink-cli udev' 查看设置步骤</translation>
    </message>
</context>
</TS>

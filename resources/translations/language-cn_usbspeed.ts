<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>TUsbDevice</name>
    <message>
        <source>Board connected at USB full speed: flashing will be slow; try another port or cable</source>
        <translation>开发板以 USB 全速连接：烧写会很慢；请换一个 USB 口或换一根线</translation>
    </message>
</context>
<context>
    <name>UsbSpeedWarning</name>
    <message>
        <source>Board connected at USB full speed: flashing will be slow; try another port or cable</source>
        <translation>开发板以 USB 全速连接：烧写会很慢；请换一个 USB 口或换一根线</translation>
    </message>
</context>
</TS>

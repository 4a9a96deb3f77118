<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>TUsbDevice</name>
    <message>
        <source>The board&apos;s reply was longer than %1 bytes: %2 more bytes were dropped</source>
        <translation>开发板的应答超过 %1 字节：多出的 %2 字节已丢弃</translation>
    </message>
    <message>
        <source>The board (%1) does not answer: it is greeted again when it is plugged in again, or in a minute</source>
        <translation>开发板（%1）没有应答：重新插上后或一分钟后再与它连接</translation>
    </message>
</context>
<context>
    <name>TUsbDevCommand</name>
    <message>
        <source>Device busy: the board is still starting the user bin it was sent</source>
        <translation>设备忙：开发板仍在启动刚收到的用户程序</translation>
    </message>
</context>
<context>
    <name>BoardList</name>
    <message>
        <source>Access was denied: run 'tessalink-cli udev' for the steps</source>
        <translation>没有访问权限：运行 'tessalink-cli udev' 查看设置步骤</translation>
    </message>
</context>
</TS>

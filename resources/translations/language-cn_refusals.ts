<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>TConfigView</name>
    <message>
        <source>Cannot read &quot;%1&quot;: permission denied.</source>
        <translation>无法读取“%1”：权限不足。</translation>
    </message>
    <message>
        <source>The kernel command line holds a character the board cannot take (%1): nothing is sent.</source>
        <translation>内核命令行中有开发板无法接收的字符（%1）：不发送任何内容。</translation>
    </message>
    <message>
        <source>The value of %1 in Corvidstone.ini leads outside the images directory: it is not flashed.</source>
        <translation>Corvidstone.ini 中 %1 的值指向 images 目录之外：不烧写该文件。</translation>
    </message>
    <message>
        <source>The board&apos;s CPU is not recognised: it cannot take &quot;%1&quot;.</source>
        <translation>无法识别开发板的 CPU：它不能接收“%1”。</translation>
    </message>
    <message>
        <source>The board&apos;s CPU (%1) cannot take &quot;%2&quot;.</source>
        <translation>开发板的 CPU（%1）不能接收“%2”。</translation>
    </message>
    <message>
        <source>The board&apos;s CPU is not recognised, so there is no default load address: type the RAM address (hex) to load the user bin at.</source>
        <translation>无法识别开发板的 CPU，因此没有默认加载地址：请输入加载 user bin 的 RAM 地址（十六进制）。</translation>
    </message>
    <message>
        <source>The board&apos;s CPU (%1) has no default load address: type the RAM address (hex) to load the user bin at.</source>
        <translation>开发板的 CPU（%1）没有默认加载地址：请输入加载 user bin 的 RAM 地址（十六进制）。</translation>
    </message>
    <message>
        <source>hex address</source>
        <translation>十六进制地址</translation>
    </message>
</context>
<context>
    <name>TUsbDevice</name>
    <message>
        <source>No answer from the board: asking again</source>
        <translation>开发板没有应答：再问一次</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>FlashSequence</name>
    <message>
        <source>%1 B/s</source>
        <translation>%1 B/s</translation>
    </message>
    <message>
        <source>%1 kB/s</source>
        <translation>%1 kB/s</translation>
    </message>
    <message>
        <source>%1 MB/s</source>
        <translation>%1 MB/s</translation>
    </message>
    <message>
        <source>%1 · %2 left</source>
        <translation>%1 · 剩余 %2</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>%1 min %2 s</source>
        <translation>%1 分 %2 秒</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <translation>%1 小时 %2 分</translation>
    </message>
    <message>
        <source>Step %1 of %2 took %3</source>
        <translation>第 %1/%2 步用时 %3</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>Flashing took %1 in total</source>
        <translation>烧写共用时 %1</translation>
    </message>
    <message>
        <source>SHA-256 of %1: %2</source>
        <translation>%1 的 SHA-256：%2</translation>
    </message>
    <message>
        <source>Cannot read &quot;%1&quot; to check its SHA-256.</source>
        <translation>无法读取“%1”以校验其 SHA-256。</translation>
    </message>
    <message>
        <source>The sum file &quot;%1&quot; is malformed at line %2: &quot;%3&quot; is not flashed.</source>
        <translation>校验文件“%1”第 %2 行格式有误：不烧写“%3”。</translation>
    </message>
    <message>
        <source>The SHA-256 of &quot;%1&quot; does not match &quot;%2&quot;: the file is not flashed.</source>
        <translation>“%1”的 SHA-256 与“%2”不符：不烧写该文件。</translation>
    </message>
    <message>
        <source>The sum file &quot;%1&quot; cannot be read as one (a readable file of at most %2 MiB): &quot;%3&quot; is not flashed.</source>
        <translation>无法读取校验文件“%1”（须为不超过 %2 MiB 的可读文件）：不烧写“%3”。</translation>
    </message>
    <message>
        <source>The sum file &quot;%1&quot; lists none of the images flashed: they are not checked against it.</source>
        <translation>校验文件“%1”未列出任何要烧写的镜像：镜像未按它校验。</translation>
    </message>
    <message>
        <source>step %1 of %2, &quot;%3&quot;</source>
        <translation>第 %1/%2 步“%3”</translation>
    </message>
    <message>
        <source>The image &quot;%1&quot; changed while it was being sent: the board holds a file whose SHA-256 is not the one checked.</source>
        <translation>镜像“%1”在发送期间被改动：开发板收到的文件的 SHA-256 与校验时的不同。</translation>
    </message>
    <message>
        <source>The board was lost during %1.</source>
        <translation>开发板在%1时断开了连接。</translation>
    </message>
    <message>
        <source>Cancelled during %1: the board holds a partial image.</source>
        <translation>已在%1时取消：开发板上的镜像不完整。</translation>
    </message>
    <message>
        <source>Cancelled before the first step: nothing was sent.</source>
        <translation>已在第一步之前取消：未发送任何数据。</translation>
    </message>
    <message>
        <source>The flash was cancelled.</source>
        <translation>烧写已取消。</translation>
    </message>
</context>
<context>
    <name>TConfigView</name>
    <message>
        <source>Checking the images&apos; SHA-256 ...</source>
        <translation>正在校验镜像的 SHA-256 ...</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ReceiveOptions</name>
    <message>
        <source>How received bytes are read as text</source>
        <translation>接收到的字节按何种编码显示为文本</translation>
    </message>
    <message>
        <source>Colours</source>
        <translation>颜色</translation>
    </message>
    <message>
        <source>Show colour codes as colours and let carriage return, backspace and erase codes edit the last line</source>
        <translation>将颜色代码显示为颜色，并让回车、退格和擦除代码编辑最后一行</translation>
    </message>
    <message>
        <source>Timestamps</source>
        <translation>时间戳</translation>
    </message>
    <message>
        <source>Lines kept:</source>
        <translation>保留行数：</translation>
    </message>
    <message>
        <source>How many lines the receive box keeps</source>
        <translation>接收框最多保留的行数</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>XmodemSender</name>
    <message>
        <source>The transfer was cancelled.</source>
        <translation>传输已取消。</translation>
    </message>
    <message>
        <source>The receiver cancelled the transfer.</source>
        <translation>接收方取消了传输。</translation>
    </message>
    <message>
        <source>The receiver refused a block %1 times.</source>
        <translation>接收方 %1 次拒收同一数据块。</translation>
    </message>
    <message numerus="yes">
        <source>The receiver did not ask for the file within %n second(s).</source>
        <translation>
            <numerusform>接收方在 %n 秒内没有请求文件。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The receiver stopped answering for %n second(s).</source>
        <translation>
            <numerusform>接收方已 %n 秒没有应答。</numerusform>
        </translation>
    </message>
    <message>
        <source>An empty file cannot be sent over XMODEM; use YMODEM.</source>
        <translation>XMODEM 无法发送空文件，请使用 YMODEM。</translation>
    </message>
</context>
<context>
    <name>SerialPortDialog</name>
    <message>
        <source>Raw</source>
        <translation>原始数据</translation>
    </message>
    <message>
        <source>How &quot;Send File&quot; sends the file: as it is, or by a protocol the board&apos;s receiver answers</source>
        <translation>“发送文件”的方式：按原样发送，或通过开发板接收程序应答的协议发送</translation>
    </message>
    <message>
        <source>The file is larger than 64 MiB, too large to send by %1; send it as Raw.</source>
        <translation>文件大于 64 MiB，无法通过 %1 发送；请以原始数据发送。</translation>
    </message>
    <message>
        <source>%1: sending %2 (%3 bytes); start the receiver on the board.</source>
        <translation>%1：正在发送 %2（%3 字节）；请在开发板上启动接收程序。</translation>
    </message>
    <message>
        <source>%1: %2 sent.</source>
        <translation>%1：%2 已发送。</translation>
    </message>
    <message>
        <source>%1: sending %2 failed: %3</source>
        <translation>%1：发送 %2 失败：%3</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>TConfigView</name>
    <message>
        <source>The session log is off: %1 cannot be written.</source>
        <translation>会话日志已关闭：无法写入 %1。</translation>
    </message>
    <message>
        <source>The flash was stopped before its end.</source>
        <translation>烧写在完成之前被停止。</translation>
    </message>
</context>
<context>
    <name>LogBoxMenu</name>
    <message>
        <source>Save log as…</source>
        <translation>日志另存为…</translation>
    </message>
    <message>
        <source>Save log as</source>
        <translation>日志另存为</translation>
    </message>
    <message>
        <source>Text files (*.txt *.log);;All files (*)</source>
        <translation>文本文件 (*.txt *.log);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>The log could not be saved to %1: %2</source>
        <translation>无法将日志保存到 %1：%2</translation>
    </message>
</context>
<context>
    <name>CloseConfirmation</name>
    <message>
        <source>Message</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>A flash is running; the board will hold a partial image. Stop and quit?</source>
        <translation>正在烧写；开发板上将留下不完整的映像。停止并退出吗？</translation>
    </message>
</context>
</TS>

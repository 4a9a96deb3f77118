<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>TUsbDevice</name>
    <message>
        <source>A late reply of the board to an earlier command was dropped (%1 bytes)</source>
        <translation>开发板对先前命令的迟到应答已丢弃（%1 字节）</translation>
    </message>
</context>
<context>
    <name>BoardLink</name>
    <message>
        <source>No board link could be started: too many open files (see ulimit -n)</source>
        <translation>无法启动开发板连接：打开的文件过多（见 ulimit -n）</translation>
    </message>
    <message>
        <source>No board link could be started: too little memory (see ulimit -v)</source>
        <translation>无法启动开发板连接：内存不足（见 ulimit -v）</translation>
    </message>
    <message>
        <source>No board link could be started: no thread could be made (too little memory, or too many threads)</source>
        <translation>无法启动开发板连接：无法创建线程（内存不足或线程过多）</translation>
    </message>
    <message>
        <source>The board link ran out of memory (see ulimit -v)</source>
        <translation>开发板连接内存不足（见 ulimit -v）</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>TerminalModeBar</name>
    <message>
        <source>Terminal</source>
        <translation>终端模式</translation>
    </message>
    <message>
        <source>Send the keys typed in the receive box to the port, as a terminal does</source>
        <translation>像终端一样，把在接收框中输入的按键发送到串口</translation>
    </message>
    <message>
        <source>Enter:</source>
        <translation>回车：</translation>
    </message>
    <message>
        <source>What Enter sends in terminal mode</source>
        <translation>终端模式下回车键发送的字符</translation>
    </message>
</context>
<context>
    <name>TerminalKeys</name>
    <message>
        <source>Terminal mode: keys typed here go to the open port. Ctrl+Shift+C copies, Ctrl+Shift+V pastes, Ctrl+Shift+F finds, Ctrl+Tab moves on.</source>
        <translation>终端模式：在此输入的按键将发送到已打开的串口。Ctrl+Shift+C 复制，Ctrl+Shift+V 粘贴，Ctrl+Shift+F 查找，Ctrl+Tab 移到下一项。</translation>
    </message>
</context>
<context>
    <name>SerialPortDialog</name>
    <message>
        <source>Terminal</source>
        <translation>终端</translation>
    </message>
    <message>
        <source>the port is closed; typed keys are not sent.</source>
        <translation>串口未打开，输入的按键未发送。</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>SerialPortDialogBase</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>Recv：</source>
        <translation>接收：</translation>
    </message>
    <message>
        <source>Echo</source>
        <translation>回显</translation>
    </message>
    <message>
        <source>HEX</source>
        <translation>十六进制显示</translation>
    </message>
    <message>
        <source>Auto Clear</source>
        <translation>自动清空</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暂停接收</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清空</translation>
    </message>
    <message>
        <source>Sent：</source>
        <translation>发送：</translation>
    </message>
    <message>
        <source>Send Data in HEX</source>
        <translation>十六进制发送</translation>
    </message>
    <message>
        <source>Append CR/LF</source>
        <translation>追加回车换行</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>串口：</translation>
    </message>
    <message>
        <source>Speed(Baud):</source>
        <translation>波特率：</translation>
    </message>
    <message>
        <source>Data bits:</source>
        <translation>数据位：</translation>
    </message>
    <message>
        <source>Parity:</source>
        <translation>校验位：</translation>
    </message>
    <message>
        <source>Stop bits:</source>
        <translation>停止位：</translation>
    </message>
    <message>
        <source>Timeout:</source>
        <translation>超时：</translation>
    </message>
    <message>
        <source> ms</source>
        <translation> 毫秒</translation>
    </message>
    <message>
        <source>QueryMode:</source>
        <translation>查询模式：</translation>
    </message>
    <message>
        <source>Open/Close Port</source>
        <translation>打开/关闭串口</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动发送</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>毫秒</translation>
    </message>
    <message>
        <source>Auto send type：</source>
        <translation>自动发送类型：</translation>
    </message>
    <message>
        <source>Send File：</source>
        <translation>发送文件：</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Send File</source>
        <translation>发送文件</translation>
    </message>
</context>
<context>
    <name>SerialPortDialog</name>
    <message>
        <source>Serial assistant (courtesy of Corvidstone, https://%1)</source>
        <translation>串口助手（由 Corvidstone 提供，https://%1）</translation>
    </message>
    <message>
        <source>The text to be sent</source>
        <translation>待发送的文本</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Please open the serial port.</source>
        <translation>请先打开串口。</translation>
    </message>
    <message>
        <source>Please enter the content you want to send.</source>
        <translation>请输入要发送的内容。</translation>
    </message>
    <message>
        <source>Please select the file you want to automatically send.</source>
        <translation>请选择要自动发送的文件。</translation>
    </message>
    <message>
        <source>Please select the file you want to send.</source>
        <translation>请选择要发送的文件。</translation>
    </message>
    <message>
        <source>File open failed.</source>
        <translation>文件打开失败。</translation>
    </message>
    <message>
        <source>An error occurred during file read.</source>
        <translation>读取文件时出错。</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Send File</source>
        <translation>发送文件</translation>
    </message>
    <message>
        <source>Cancel Sending</source>
        <translation>取消发送</translation>
    </message>
    <message>
        <source>Select File</source>
        <translation>选择文件</translation>
    </message>
    <message>
        <source>Files(*.*)</source>
        <translation>所有文件(*.*)</translation>
    </message>
    <message>
        <source>Files(*)</source>
        <translation>所有文件(*)</translation>
    </message>
    <message>
        <source>The port %1 cannot be opened: %2</source>
        <translation>无法打开串口 %1：%2</translation>
    </message>
    <message>
        <source>there is no such port.</source>
        <translation>没有这个串口。</translation>
    </message>
    <message>
        <source>permission denied.</source>
        <translation>权限不足。</translation>
    </message>
    <message>
        <source>permission denied. Join the group %1, which owns the device (sudo usermod -aG %1 $USER), then log in again.</source>
        <translation>权限不足。请加入拥有该设备的用户组 %1（sudo usermod -aG %1 $USER），然后重新登录。</translation>
    </message>
    <message>
        <source>the port is busy; another program is using it.</source>
        <translation>串口正忙，另一个程序正在使用它。</translation>
    </message>
    <message>
        <source>The port %1 is no longer available and has been closed.</source>
        <translation>串口 %1 已断开，已将其关闭。</translation>
    </message>
</context>
</TS>

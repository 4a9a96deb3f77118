<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Widget</name>
    <message>
        <source>Tessalink (by Corvidstone,%1)</source>
        <translation>Tessalink (Corvidstone 出品，%1)</translation>
    </message>
</context>
<context>
    <name>TMainWidget</name>
    <message>
        <source>Board is not connected, or Hyperload is not in USB download mode</source>
        <translation>开发板未连接，或 Hyperload 未处于 USB 下载模式</translation>
    </message>
    <message>
        <source>Board connected.</source>
        <translation>开发板已连接。</translation>
    </message>
    <message>
        <source>Board connected ( %1 )</source>
        <translation>开发板已连接 ( %1 )</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation>最小化</translation>
    </message>
</context>
<context>
    <name>TMenu</name>
    <message>
        <source>My development board</source>
        <translation>我的开发板</translation>
    </message>
    <message>
        <source>Board is not connected</source>
        <translation>开发板未连接</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>已连接</translation>
    </message>
    <message>
        <source>Android</source>
        <translation>Android</translation>
    </message>
    <message>
        <source>Windows CE</source>
        <translation>Windows CE</translation>
    </message>
    <message>
        <source>Linux</source>
        <translation>Linux</translation>
    </message>
    <message>
        <source>Ubuntu</source>
        <translation>Ubuntu</translation>
    </message>
    <message>
        <source>User bin (No OS)</source>
        <translation>用户程序(无系统)</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
</context>
<context>
    <name>BurnSystemWidget</name>
    <message>
        <source>Quick Boot</source>
        <translation>快速启动</translation>
    </message>
    <message>
        <source>Please wait while Tessalink gathers H/W information...</source>
        <translation>请稍候，Tessalink 正在读取开发板的硬件信息……</translation>
    </message>
</context>
<context>
    <name>TLanguageSettingView</name>
    <message>
        <source>Message</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Cannot write the settings file "%1"; the language was not changed.</source>
        <translation>无法写入设置文件“%1”，界面语言未更改。</translation>
    </message>
</context>
<context>
    <name>TAboutView</name>
    <message>
        <source>Version</source>
        <translation>版本</translation>
    </message>
</context>
</TS>

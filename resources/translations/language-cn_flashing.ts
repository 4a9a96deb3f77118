<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>TConfigView</name>
    <message>
        <source>Flash options</source>
        <translation>烧写选项</translation>
    </message>
    <message>
        <source>Skip cali</source>
        <translation>跳过校准</translation>
    </message>
    <message>
        <source>Enable HDMI, Resolution: </source>
        <translation>启用 HDMI，分辨率：</translation>
    </message>
    <message>
        <source>Select the files for flash your board:</source>
        <translation>请选择要烧写到开发板的文件：</translation>
    </message>
    <message>
        <source>Please choose the user-bin to run: </source>
        <translation>请选择要运行的用户程序：</translation>
    </message>
    <message>
        <source>Please choose the user-bin to flash: </source>
        <translation>请选择要烧写的用户程序：</translation>
    </message>
    <message>
        <source>Location &quot;images&quot; path</source>
        <translation>定位 images 目录</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Invert Selection</source>
        <translation>反选</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Start flashing</source>
        <translation>开始烧写</translation>
    </message>
    <message>
        <source>Download and Run</source>
        <translation>下载并运行</translation>
    </message>
    <message>
        <source>Flashing...</source>
        <translation>烧写中...</translation>
    </message>
    <message>
        <source>Select File</source>
        <translation>选择文件</translation>
    </message>
    <message>
        <source>Image Files(*)</source>
        <translation>镜像文件(*)</translation>
    </message>
    <message>
        <source>Select the images directory from DVD</source>
        <translation>选择光盘中的 images 目录</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Incorrect directory, Cannot find the file &quot;Corvidstone.ini&quot;.</source>
        <translation>目录不正确，找不到文件“Corvidstone.ini”。</translation>
    </message>
    <message>
        <source>No action.</source>
        <translation>没有要执行的操作。</translation>
    </message>
    <message>
        <source>No address.</source>
        <translation>没有填写地址。</translation>
    </message>
    <message>
        <source>No kernel command line.</source>
        <translation>没有填写内核命令行。</translation>
    </message>
    <message>
        <source>No &quot;%1&quot;.</source>
        <translation>没有指定“%1”。</translation>
    </message>
    <message>
        <source>File not found &quot;%1&quot;.</source>
        <translation>找不到文件“%1”。</translation>
    </message>
    <message>
        <source>Cannot open file &quot;%1&quot;.</source>
        <translation>无法打开文件“%1”。</translation>
    </message>
    <message>
        <source>Low formatting Nand Flash (Step%1/%2) ...</source>
        <translation>正在低级格式化 Nand Flash（第 %1/%2 步）...</translation>
    </message>
    <message>
        <source>Set LCD Type (Step%1/%2) ...</source>
        <translation>正在设置 LCD 类型（第 %1/%2 步）...</translation>
    </message>
    <message>
        <source>Flashing %1 (Step%2/%3) ...</source>
        <translation>正在烧写 %1（第 %2/%3 步）...</translation>
    </message>
    <message>
        <source>Set kernal command line (Step%1/%2) ...</source>
        <translation>正在设置内核命令行（第 %1/%2 步）...</translation>
    </message>
    <message>
        <source>Downloading and running user-bin (Step%1/%2) ...</source>
        <translation>正在下载并运行用户程序（第 %1/%2 步）...</translation>
    </message>
    <message>
        <source>Set RAM address of user-bin (Step%1/%2) ...</source>
        <translation>正在设置用户程序的内存地址（第 %1/%2 步）...</translation>
    </message>
    <message>
        <source>An error occurred during flashing.</source>
        <translation>烧写过程中出现错误。</translation>
    </message>
    <message>
        <source>All operations was completed successfully.</source>
        <translation>所有操作均已成功完成。</translation>
    </message>
    <message>
        <source>The board was disconnected.</source>
        <translation>开发板已断开连接。</translation>
    </message>
    <message>
        <source>To abort the current operation, restart the board.</source>
        <translation>如需中止当前操作，请重启开发板。</translation>
    </message>
    <message>
        <source>Hint: To use only the HDMI output, do not connect the LCD.</source>
        <translation>提示：如果只使用 HDMI 输出，请不要连接 LCD。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a regular file: only a file can be flashed.</source>
        <translation>“%1”不是普通文件：只能烧写文件。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is 4 GiB or larger, more than the board can take: it is not flashed.</source>
        <translation>“%1”不小于 4 GiB，超出开发板所能接收的大小：不烧写该文件。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is a directory, not an image file.</source>
        <translation>“%1”是目录，不是镜像文件。</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>FileReceiveControl</name>
    <message>
        <source>Receive Files Into</source>
        <translation>接收文件到</translation>
    </message>
    <message>
        <source>Cancel Receiving</source>
        <translation>取消接收</translation>
    </message>
    <message>
        <source>Receive File...</source>
        <translation>接收文件...</translation>
    </message>
    <message>
        <source>Receive files the board sends by the protocol chosen above (start sb or sx on the board), into a folder you pick</source>
        <translation>按上面选择的协议接收开发板发送的文件（在开发板上启动 sb 或 sx），保存到您选择的文件夹</translation>
    </message>
    <message>
        <source>%1: receiving into %2; start the sender on the board (sb or sx and the file's name).</source>
        <translation>%1：正在接收到 %2；请在开发板上启动发送程序（sb 或 sx 加文件名）。</translation>
    </message>
    <message>
        <source>%1: %2 received (%3 bytes).</source>
        <translation>%1：已接收 %2（%3 字节）。</translation>
    </message>
    <message>
        <source>%1: receiving failed: %2</source>
        <translation>%1：接收失败：%2</translation>
    </message>
    <message>
        <source>%1: the sender sent no file.</source>
        <translation>%1：发送方没有发送文件。</translation>
    </message>
</context>
<context>
    <name>ScrollbackMenu</name>
    <message>
        <source>Save as Text</source>
        <translation>另存为文本</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*)</source>
        <translation>文本文件 (*.txt);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Find...</source>
        <translation>查找...</translation>
    </message>
    <message>
        <source>Save as Text...</source>
        <translation>另存为文本...</translation>
    </message>
    <message>
        <source>The text could not be saved to %1: %2</source>
        <translation>无法将文本保存到 %1：%2</translation>
    </message>
</context>
<context>
    <name>SearchBar</name>
    <message>
        <source>Find in the received text</source>
        <translation>在接收的文本中查找</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>查找</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>上一个</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一个</translation>
    </message>
    <message>
        <source>Close the search (Escape)</source>
        <translation>关闭查找（Esc）</translation>
    </message>
    <message>
        <source>Close the search</source>
        <translation>关闭查找</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>未找到</translation>
    </message>
</context>
<context>
    <name>SerialPortDialog</name>
    <message>
        <source>Terminal screen</source>
        <translation>终端屏幕</translation>
    </message>
    <message>
        <source>The received text was saved to %1.</source>
        <translation>接收的文本已保存到 %1。</translation>
    </message>
    <message>
        <source>the port is busy; %1 (process %2) is using it.</source>
        <translation>串口被占用；%1（进程 %2）正在使用它。</translation>
    </message>
    <message>
        <source>Another device is now at %1 (%2): it is left alone; the port is opened again when the device that was lost comes back.</source>
        <translation>%1 现在是另一个设备（%2）：不会打开它；断开的设备回来时会重新打开串口。</translation>
    </message>
    <message>
        <source>The text holds characters that Latin-1 cannot encode; nothing was sent. Choose UTF-8 to send it.</source>
        <translation>文本中有 Latin-1 无法编码的字符，未发送任何内容。请选择 UTF-8 后再发送。</translation>
    </message>
    <message>
        <source>Waiting for the receiver on the board to ask for the file (U-Boot: loady or loadx; Linux: rb or rx). The board's output still shows, and keys still go to it.</source>
        <translation>正在等待开发板上的接收程序请求文件（U-Boot：loady 或 loadx；Linux：rb 或 rx）。开发板的输出仍会显示，按键仍会发送给它。</translation>
    </message>
    <message>
        <source>Waiting for the receiver to take the file's name and size.</source>
        <translation>正在等待接收方接收文件名和大小。</translation>
    </message>
    <message>
        <source>Waiting for the receiver to ask for the file's data.</source>
        <translation>正在等待接收方请求文件数据。</translation>
    </message>
    <message>
        <source>Sending blocks with 8-bit checksums, as the receiver asked; waiting for it to take each one.</source>
        <translation>按接收方的请求以 8 位校验和发送数据块；正在等待接收方接收每一块。</translation>
    </message>
    <message>
        <source>Sending blocks with CRC-16, as the receiver asked; waiting for it to take each one.</source>
        <translation>按接收方的请求以 CRC-16 发送数据块；正在等待接收方接收每一块。</translation>
    </message>
    <message>
        <source>Waiting for the receiver to confirm the end of the file.</source>
        <translation>正在等待接收方确认文件结束。</translation>
    </message>
    <message>
        <source>Waiting for the receiver to ask for the next file.</source>
        <translation>正在等待接收方请求下一个文件。</translation>
    </message>
    <message>
        <source>Waiting for the receiver to confirm the end of the batch.</source>
        <translation>正在等待接收方确认批量传输结束。</translation>
    </message>
    <message>
        <source>Waiting for the sender on the board, then receiving.</source>
        <translation>正在等待开发板上的发送程序，然后接收。</translation>
    </message>
</context>
<context>
    <name>XmodemReceiver</name>
    <message>
        <source>The transfer was cancelled.</source>
        <translation>传输已取消。</translation>
    </message>
    <message>
        <source>The sender cancelled the transfer.</source>
        <translation>发送方取消了传输。</translation>
    </message>
    <message>
        <source>A block arrived damaged %1 times.</source>
        <translation>数据块 %1 次收到时已损坏。</translation>
    </message>
    <message>
        <source>The file %1 cannot be written: %2</source>
        <translation>无法写入文件 %1：%2</translation>
    </message>
    <message>
        <source>The sender's blocks came out of order.</source>
        <translation>发送方的数据块顺序错乱。</translation>
    </message>
    <message>
        <source>The sender ended without sending a file.</source>
        <translation>发送方没有发送文件就结束了。</translation>
    </message>
    <message>
        <source>What came of %1 (%2 bytes) is kept.</source>
        <translation>已保留 %1 已收到的部分（%2 字节）。</translation>
    </message>
    <message numerus="yes">
        <source>The sender did not start within %n second(s).</source>
        <translation>
            <numerusform>发送方在 %n 秒内没有开始发送。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The sender stopped sending for %n second(s).</source>
        <translation>
            <numerusform>发送方已 %n 秒没有发送。</numerusform>
        </translation>
    </message>
</context>
</TS>

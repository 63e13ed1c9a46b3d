<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Quorvix</name>
    <message>
        <source>请输入正确的相册地址（以 http:// 或 https:// 开头）</source>
        <translation>Give an album address (starting with http:// or https://)</translation>
    </message>
    <message>
        <source>无法识别这个相册地址。可以获取相册的地址：
贴吧相册：https://tieba.baidu.com/photo/g?kw=吧名（或 https://tieba.baidu.com/f?kw=吧名）
贴吧帖子的图片：https://tieba.baidu.com/photo/p?kw=吧名&amp;tid=帖子号
百度相册：https://xiangce.baidu.com/u/用户名</source>
        <translation>Not an address that lists albums. These do:
forum albums: https://tieba.baidu.com/photo/g?kw=FORUM (or https://tieba.baidu.com/f?kw=FORUM)
the pictures of a forum post: https://tieba.baidu.com/photo/p?kw=FORUM&amp;tid=POST
Baidu albums: https://xiangce.baidu.com/u/USER</translation>
    </message>
    <message>
        <source>这是帖子本身的地址。请打开帖子的图片页，使用它的地址：
https://tieba.baidu.com/photo/p?kw=吧名&amp;tid=帖子号</source>
        <translation>This is a forum post&apos;s own page. Open the post&apos;s pictures and give the address of that page:
https://tieba.baidu.com/photo/p?kw=FORUM&amp;tid=POST</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>内存分配失败</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>设置无法保存：%1</source>
        <translation>the settings cannot be saved: %1</translation>
    </message>
    <message>
        <source>请先选择要下载的相册</source>
        <translation>no album is chosen for the download</translation>
    </message>
    <message>
        <source>请先设置保存路径</source>
        <translation>no save folder given</translation>
    </message>
    <message>
        <source>请检测设置的保存路径是否有误
%1</source>
        <translation>the save folder cannot be used
%1</translation>
    </message>
    <message>
        <source>下载记录文件无法使用：%1
%2</source>
        <translation>the download archive cannot be used: %1
%2</translation>
    </message>
    <message>
        <source>无法交给 aria2 下载：%1</source>
        <translation>cannot hand the pictures to aria2: %1</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>Cli</name>
    <message>
        <source>Show what a download archive holds: one line per album with its service, name,
pictures and bytes. --forget-missing first drops the records whose files no longer
exist, so that the next download fetches those pictures again.</source>
        <translation>显示下载记录文件中的内容：每个相册一行，包括服务、名称、图片数和字节数。
--forget-missing 先删除文件已不存在的记录，下次下载时会重新获取这些图片。</translation>
    </message>
    <message>
        <source>The archive.</source>
        <translation>下载记录文件。</translation>
    </message>
    <message>
        <source>Print a JSON array of {service, key, name, pictures, bytes}.</source>
        <translation>输出 {service, key, name, pictures, bytes} 的 JSON 数组。</translation>
    </message>
    <message>
        <source>Drop the records whose files no longer exist, and say how many.</source>
        <translation>删除文件已不存在的记录，并说明删除了多少条。</translation>
    </message>
    <message>
        <source>Show this help.</source>
        <translation>显示此帮助。</translation>
    </message>
    <message>
        <source>quorvix-cli archive [options] FILE</source>
        <translation>quorvix-cli archive [选项] 文件</translation>
    </message>
    <message>
        <source>give one FILE (see --help)</source>
        <translation>请给出一个文件（见 --help）</translation>
    </message>
    <message>
        <source>Stopped: nothing was forgotten.</source>
        <translation>已停止：没有删除任何记录。</translation>
    </message>
    <message>
        <source>Forgot %1 pictures whose files are missing.</source>
        <translation>已删除 %1 张文件已不存在的图片的记录。</translation>
    </message>
    <message>
        <source>Exit status:
  0    done: everything listed was saved, or skipped by the skip rule or the size
       filter, or there was nothing new
  1    usage or setup error: a bad option, an unusable save folder, a file or program
       that cannot be used, an address of no known form, output that cannot be
       written (standard output, --json, --aria2-input)
  2    the address lists no album
  3    some pictures were not saved, or a file in an album folder could not be
       written
  4    a page needed for the listing could not be fetched, or an album needs a login
       that was not given: the download is incomplete (wins over 3 and 2)
  5    the address belongs to a recognised service that has no lister
  130  interrupted by SIGINT, 143 by SIGTERM (the job stopped as by the stop command)
</source>
        <translation>退出状态：
  0    完成：列出的图片都已保存，或按“不下载以前下载过的图片”或大小限制跳过，或没有新内容
  1    用法或设置错误：选项有误、保存路径不可用、文件或程序无法使用、地址格式无法识别、
       输出无法写入（标准输出、--json、--aria2-input）
  2    该地址没有任何相册
  3    有图片未能保存，或相册文件夹中的文件无法写入
  4    获取列表所需的页面无法获取，或有相册需要登录而未登录：下载不完整（优先于 3 和 2）
  5    地址属于已识别但暂不支持获取相册的服务
  130  被 SIGINT 中断，143 被 SIGTERM 中断（任务像按下停止一样停止）
</translation>
    </message>
    <message>
        <source>Folder of soft.dat and the cookie file (default: soft.dat in the current folder, else ~/.config/quorvix).</source>
        <translation>soft.dat 和 Cookie 文件所在的文件夹（默认：当前文件夹中有 soft.dat 时用当前文件夹，否则用 ~/.config/quorvix）。</translation>
    </message>
    <message>
        <source>Import a Netscape cookies.txt (as browsers export it) into the kept cookie store first, as a login in the window would; the cookies are kept for later runs.</source>
        <translation>先把 Netscape 格式的 cookies.txt（浏览器导出的格式）导入保存的 Cookie 中，和在窗口中登录一样；这些 Cookie 会保留给以后的运行使用。</translation>
    </message>
    <message>
        <source>Trust the CAs of this PEM file besides the system&apos;s, for a proxy that re-signs the connections it carries (default: $QUORVIX_CA_BUNDLE).</source>
        <translation>除系统的证书颁发机构外，还信任此 PEM 文件中的证书颁发机构，用于会重新签发所转发连接的代理（默认：$QUORVIX_CA_BUNDLE）。</translation>
    </message>
    <message>
        <source>Tries after the first for a request that failed on the way: a connection failure, reset or time-out, a 5xx answer (0 to 10, default 3).</source>
        <translation>请求在途中失败（连接失败、被重置或超时、5xx 应答）后的重试次数（0 到 10，默认 3）。</translation>
    </message>
    <message>
        <source>Print only errors and the summary.</source>
        <translation>只输出错误和汇总。</translation>
    </message>
    <message>
        <source>Print each request and its outcome (cookies shown as ***).</source>
        <translation>输出每个请求及其结果（Cookie 显示为 ***）。</translation>
    </message>
    <message>
        <source>--quiet and --verbose exclude each other</source>
        <translation>--quiet 和 --verbose 不能同时使用</translation>
    </message>
    <message>
        <source>--retries must be a number from 0 to %1</source>
        <translation>--retries 必须是 0 到 %1 之间的数字</translation>
    </message>
    <message>
        <source>quorvix-cli: %1 (see --help)</source>
        <translation>quorvix-cli：%1（见 --help）</translation>
    </message>
    <message>
        <source>Usage: %1</source>
        <translation>用法：%1</translation>
    </message>
    <message>
        <source>cannot read the CA certificates %1 (%2): %3</source>
        <translation>无法读取证书颁发机构文件 %1（%2）：%3</translation>
    </message>
    <message>
        <source>these addresses list albums:
  https://tieba.baidu.com/photo/g?kw=FORUM (or .../f?kw=FORUM)
  https://tieba.baidu.com/photo/p?kw=FORUM&amp;tid=POST
  https://xiangce.baidu.com/u/USER
  (http:// works as well)</source>
        <translation>可以获取相册的地址：
  https://tieba.baidu.com/photo/g?kw=吧名（或 .../f?kw=吧名）
  https://tieba.baidu.com/photo/p?kw=吧名&amp;tid=帖子号
  https://xiangce.baidu.com/u/用户名
  （也可以用 http://）</translation>
    </message>
    <message>
        <source>QQ albums</source>
        <translation>QQ相册</translation>
    </message>
    <message>
        <source>Baidu albums and Tieba</source>
        <translation>百度相册/贴吧相册</translation>
    </message>
    <message>
        <source>NetEase albums</source>
        <translation>网易相册</translation>
    </message>
    <message>
        <source>Renren albums</source>
        <translation>人人相册</translation>
    </message>
    <message>
        <source>Sina Weibo albums</source>
        <translation>新浪微博相册</translation>
    </message>
    <message>
        <source>56 albums</source>
        <translation>56相册</translation>
    </message>
    <message>
        <source>POCO albums</source>
        <translation>POCO相册</translation>
    </message>
    <message>
        <source>Yupoo albums</source>
        <translation>又拍相册</translation>
    </message>
    <message>
        <source>51 albums</source>
        <translation>51相册</translation>
    </message>
    <message>
        <source>ZOL albums</source>
        <translation>ZOL相册</translation>
    </message>
    <message>
        <source>PChome albums</source>
        <translation>PChome相册</translation>
    </message>
    <message>
        <source>Taobao, Tmall and 1688</source>
        <translation>淘宝/天猫/1688</translation>
    </message>
    <message>
        <source>Moko albums</source>
        <translation>美空相册</translation>
    </message>
    <message>
        <source>Babytree albums</source>
        <translation>宝宝树相册</translation>
    </message>
    <message>
        <source>PConline albums</source>
        <translation>太平洋电脑网相册</translation>
    </message>
    <message>
        <source>Hupu albums</source>
        <translation>虎扑相册</translation>
    </message>
    <message>
        <source>addresses of %1 are recognised but not supported yet: only the Baidu photo albums and Tieba forums can be listed</source>
        <translation>已识别%1的地址，但暂不支持：目前只能获取百度相册和贴吧的相册</translation>
    </message>
    <message>
        <source>cannot import %1: %2</source>
        <translation>无法导入 %1：%2</translation>
    </message>
    <message>
        <source>%1 cookies imported from %2</source>
        <translation>已从 %2 导入 %1 个 Cookie</translation>
    </message>
    <message>
        <source>the kept cookie file cannot be written</source>
        <translation>无法写入保存的 Cookie 文件</translation>
    </message>
    <message>
        <source>an address starts with http:// or https://; %1</source>
        <translation>地址应以 http:// 或 https:// 开头；%1</translation>
    </message>
    <message>
        <source>this is a forum post&apos;s own page: open the post&apos;s pictures and give the address of that page,
  https://tieba.baidu.com/photo/p?kw=FORUM&amp;tid=POST</source>
        <translation>这是帖子本身的地址：请打开帖子的图片页，使用那个页面的地址，
  https://tieba.baidu.com/photo/p?kw=吧名&amp;tid=帖子号</translation>
    </message>
    <message>
        <source>not an address that lists albums; %1</source>
        <translation>无法识别这个相册地址；%1</translation>
    </message>
    <message>
        <source>List the albums of an address, then download the chosen ones into the save folder, one
sub-folder per album, with the rules and options of soft.dat (what the window&apos;s menu
sets). The options below change them for this run only; nothing is saved. Each saved
picture&apos;s path is printed on standard output; progress and messages go to standard error.</source>
        <translation>获取地址中的相册，然后按 soft.dat 中的规则和选项（即窗口菜单中的设置）把选中的相册
下载到保存路径，每个相册一个子文件夹。下面的选项只对这一次运行有效，不会保存。
每张已保存图片的路径输出到标准输出；进度和提示输出到标准错误。</translation>
    </message>
    <message>
        <source>Address of the album page or forum photo page.</source>
        <translation>相册页或贴吧图片页的地址。</translation>
    </message>
    <message>
        <source>Save folder (required).</source>
        <translation>保存路径（必须）。</translation>
    </message>
    <message>
        <source>--simulate fetches and hands over nothing: it excludes --aria2-input, --aria2-rpc and --aria2-detach</source>
        <translation>--simulate 不获取也不转交任何内容：不能与 --aria2-input、--aria2-rpc、--aria2-detach 同时使用</translation>
    </message>
    <message>
        <source>--json and --aria2-input - would both write standard output</source>
        <translation>--json 和 --aria2-input - 都会写标准输出，不能同时使用</translation>
    </message>
    <message>
        <source>needs a login: %1 (log in with the desktop program&apos;s login window, or give --cookies FILE)</source>
        <translation>需要登录：%1（请在桌面程序的登录窗口中登录，或给出 --cookies 文件）</translation>
    </message>
    <message>
        <source>%1 (pictures saved but not recorded: %2)</source>
        <translation>%1（已保存但未记录的图片：%2 张）</translation>
    </message>
    <message>
        <source>Stopped, partial pictures kept for resuming: %1</source>
        <translation>已停止，保留供续传的不完整图片：%1 张</translation>
    </message>
    <message>
        <source>Not all saved, partial pictures kept for resuming: %1</source>
        <translation>未全部保存，保留供续传的不完整图片：%1 张</translation>
    </message>
    <message>
        <source>quorvix-cli download [options] --save DIR ADDRESS</source>
        <translation>quorvix-cli download [选项] --save 文件夹 地址</translation>
    </message>
    <message>
        <source>give one ADDRESS and --save DIR (see --help)</source>
        <translation>请给出一个地址和 --save 文件夹（见 --help）</translation>
    </message>
    <message>
        <source>cannot save into %1</source>
        <translation>无法保存到 %1</translation>
    </message>
    <message>
        <source>Stopped while listing: albums listed: %1, nothing downloaded</source>
        <translation>获取列表时已停止：已获取 %1 个相册，未下载任何内容</translation>
    </message>
    <message>
        <source>No albums found.</source>
        <translation>没有找到相册。</translation>
    </message>
    <message>
        <source>No album matches.</source>
        <translation>没有符合条件的相册。</translation>
    </message>
    <message>
        <source>Stopped before the download began.</source>
        <translation>下载开始前已停止。</translation>
    </message>
    <message>
        <source>Write each album&apos;s address list (.lst) instead of downloading.</source>
        <translation>不下载，只为每个相册生成地址列表（.lst）。</translation>
    </message>
    <message>
        <source>Stop listing an album at the first picture of its previous download.</source>
        <translation>获取相册图片时，遇到上次下载过的第一张图片就停止。</translation>
    </message>
    <message>
        <source>Write each picture&apos;s original name to the album&apos;s .txt file.</source>
        <translation>把每张图片的原始名称写入相册的 .txt 文件。</translation>
    </message>
    <message>
        <source>Rename pictures to the extension their bytes show.</source>
        <translation>按图片内容修正扩展名。</translation>
    </message>
    <message>
        <source>Give pictures file times that sort in album order.</source>
        <translation>修改图片的文件时间，使其按相册中的顺序排列。</translation>
    </message>
    <message>
        <source>Albums by their numbers in the list: all (default), or N,N-M,...</source>
        <translation>按列表中的序号选择相册：all（默认），或 N,N-M,...</translation>
    </message>
    <message>
        <source>Only albums whose names contain TEXT (letter case counts), as the window&apos;s filter; with --albums, albums that meet both.</source>
        <translation>只选择名称中含有“文本”的相册（区分大小写），与窗口中的查找相同；与 --albums 一起使用时，选择同时满足两者的相册。</translation>
    </message>
    <message>
        <source>Use the built-in naming rules, options and parameters instead of those in soft.dat.</source>
        <translation>使用内置的命名规则、选项和参数，而不是 soft.dat 中的。</translation>
    </message>
    <message>
        <source>Parallel requests, 1 to 15.</source>
        <translation>同时进行的请求数，1 到 15。</translation>
    </message>
    <message>
        <source>Seconds without progress before a picture fails, at least 10.</source>
        <translation>没有进展多少秒后图片下载失败，至少 10。</translation>
    </message>
    <message>
        <source>Smallest picture kept, in KiB.</source>
        <translation>保留的最小图片，单位 KiB。</translation>
    </message>
    <message>
        <source>Largest picture kept, in KiB (0: no limit; not below --min-kb).</source>
        <translation>保留的最大图片，单位 KiB（0：不限；不能小于 --min-kb）。</translation>
    </message>
    <message>
        <source>File names from the picture&apos;s description, its sequence number, or its address: desc, seq or url.</source>
        <translation>文件名取自图片的描述、序号或网址：desc、seq 或 url。</translation>
    </message>
    <message>
        <source>Text put before every file name (escape codes ?1 to ?9; at most 38 characters).</source>
        <translation>加在每个文件名前面的文字（转义字符 ?1 到 ?9；最多 38 个字符）。</translation>
    </message>
    <message>
        <source>Text put after every file name, before its extension (escape codes as --file-prefix).</source>
        <translation>加在每个文件名后面、扩展名之前的文字（转义字符同 --file-prefix）。</translation>
    </message>
    <message>
        <source>Replace FROM by TO in file names; repeat for more (together at most 38 characters on each side, no &apos;|&apos;).</source>
        <translation>把文件名中的 FROM 替换为 TO；可重复多次（每一侧合计最多 38 个字符，不能含有“|”）。</translation>
    </message>
    <message>
        <source>Replace nothing in file names.</source>
        <translation>不替换文件名中的任何文字。</translation>
    </message>
    <message>
        <source>Text put before every album folder name (escape codes ?1, ?3, ?9).</source>
        <translation>加在每个相册文件夹名前面的文字（转义字符 ?1、?3、?9）。</translation>
    </message>
    <message>
        <source>Text put after every album folder name (escape codes ?1, ?3, ?9).</source>
        <translation>加在每个相册文件夹名后面的文字（转义字符 ?1、?3、?9）。</translation>
    </message>
    <message>
        <source>Album folders named after the album (name), or none: every album&apos;s pictures in one folder, unless --album-prefix or --album-suffix names one (none).</source>
        <translation>相册文件夹以相册名命名（name），或不用相册名：所有相册的图片放在同一个文件夹中，除非 --album-prefix 或 --album-suffix 给出了名称（none）。</translation>
    </message>
    <message>
        <source>Do not: %1.</source>
        <translation>不要：%1。</translation>
    </message>
    <message>
        <source>Receive at most RATE bytes per second, all transfers together (K and M suffixes: 500K, 2M).</source>
        <translation>所有传输合计每秒最多接收 RATE 字节（可用 K 和 M 后缀：500K、2M）。</translation>
    </message>
    <message>
        <source>Start two requests to one host at least SECONDS apart (0.5 allowed); the number of parallel requests still holds.</source>
        <translation>对同一主机的两个请求至少间隔 SECONDS 秒开始（可以是 0.5）；同时进行的请求数仍然有效。</translation>
    </message>
    <message>
        <source>Send every request through this proxy (http://HOST:PORT, socks5h://...), whatever the environment says.</source>
        <translation>所有请求都通过这个代理发送（http://主机:端口、socks5h://...），不管环境变量如何设置。</translation>
    </message>
    <message>
        <source>The User-Agent text of every request (default: a desktop browser&apos;s).</source>
        <translation>每个请求的 User-Agent 文字（默认：桌面浏览器的）。</translation>
    </message>
    <message>
        <source>List and name the pictures, print the path each would be saved under on standard output, and fetch and write nothing.</source>
        <translation>获取图片列表并命名，把每张图片将要保存的路径输出到标准输出，不下载也不写入任何内容。</translation>
    </message>
    <message>
        <source>Print JSON Lines on standard output: one object per picture and per album as they end, the summary last.</source>
        <translation>在标准输出上输出 JSON Lines：每张图片和每个相册结束时各一个对象，最后是汇总。</translation>
    </message>
    <message>
        <source>--%1 must be a number from %2 to %3</source>
        <translation>--%1 必须是 %2 到 %3 之间的数字</translation>
    </message>
    <message>
        <source>--%1 is one of: %2</source>
        <translation>--%1 只能是：%2</translation>
    </message>
    <message>
        <source>%1 is %2 characters long: the naming rules keep at most %3 (as the naming dialog does)</source>
        <translation>%1 有 %2 个字符：命名规则最多保存 %3 个（与文件名设置对话框相同）</translation>
    </message>
    <message>
        <source>--replace and --no-replace exclude each other</source>
        <translation>--replace 和 --no-replace 不能同时使用</translation>
    </message>
    <message>
        <source>--replace takes FROM=TO with a FROM that is not empty and no &apos;|&apos; (given: %1)</source>
        <translation>--replace 的格式是 FROM=TO，FROM 不能为空，且不能含有“|”（给出的是：%1）</translation>
    </message>
    <message>
        <source>The FROM texts of --replace</source>
        <translation>--replace 的 FROM 部分</translation>
    </message>
    <message>
        <source>The TO texts of --replace</source>
        <translation>--replace 的 TO 部分</translation>
    </message>
    <message>
        <source>--%1 and --no-%1 exclude each other</source>
        <translation>--%1 和 --no-%1 不能同时使用</translation>
    </message>
    <message>
        <source>--limit-rate is a rate in bytes per second of at least 1K, with an optional K or M (500K, 2M)</source>
        <translation>--limit-rate 是每秒字节数，至少 1K，可带 K 或 M（500K、2M）</translation>
    </message>
    <message>
        <source>--sleep-request is a number of seconds from 0 to 3600</source>
        <translation>--sleep-request 是 0 到 3600 之间的秒数</translation>
    </message>
    <message>
        <source>--proxy is a proxy address such as http://HOST:PORT or socks5h://HOST:PORT</source>
        <translation>--proxy 是代理地址，例如 http://主机:端口 或 socks5h://主机:端口</translation>
    </message>
    <message>
        <source>--user-agent is a text of printable ASCII characters (at most 512)</source>
        <translation>--user-agent 必须由可打印的 ASCII 字符组成（最多 512 个）</translation>
    </message>
    <message>
        <source>--simulate plans the pictures a download saves: it excludes --list-only</source>
        <translation>--simulate 规划下载要保存的图片：不能与 --list-only 同时使用</translation>
    </message>
    <message>
        <source>--albums is all, or album numbers and ranges from 1 such as 1,3-5</source>
        <translation>--albums 是 all，或从 1 开始的相册序号和范围，例如 1,3-5</translation>
    </message>
    <message>
        <source>--match needs a text (leave it out to take every album)</source>
        <translation>--match 需要一段文字（要选择所有相册请省略它）</translation>
    </message>
    <message>
        <source>the smallest picture kept (%1 KiB) is larger than the largest (%2 KiB): every picture would be left out (see --min-kb, --max-kb and the window&apos;s download parameters)</source>
        <translation>保留的最小图片（%1 KiB）大于最大图片（%2 KiB）：所有图片都会被跳过（见 --min-kb、--max-kb 和窗口中的下载参数设置）</translation>
    </message>
    <message>
        <source>--albums must list numbers from 1 to %1 (the albums listed)</source>
        <translation>--albums 只能列出 1 到 %1 之间的序号（已获取的相册）</translation>
    </message>
    <message>
        <source>List the albums of a user&apos;s album page or of a forum&apos;s photo page.
Prints one line per album: number, name, picture count, remark.</source>
        <translation>获取用户相册页或贴吧图片页中的相册。
每个相册输出一行：序号、名称、图片数、备注。</translation>
    </message>
    <message>
        <source>Print one JSON array of {index, name, key, cover, count, remark} instead of lines.</source>
        <translation>输出一个 {index, name, key, cover, count, remark} 的 JSON 数组，而不是按行输出。</translation>
    </message>
    <message>
        <source>quorvix-cli list [options] ADDRESS</source>
        <translation>quorvix-cli list [选项] 地址</translation>
    </message>
    <message>
        <source>give exactly one ADDRESS (see --help)</source>
        <translation>请只给出一个地址（见 --help）</translation>
    </message>
    <message>
        <source>Usage: quorvix-cli COMMAND [OPTIONS] ADDRESS

Commands:
  list ADDRESS        list the albums of an album page or forum photo page
  download ADDRESS    list, then download the chosen albums (--save DIR)
  archive FILE        what a download archive holds (--forget-missing)
  settings            the naming rules and parameters a download takes from soft.dat

Addresses:
  https://tieba.baidu.com/photo/g?kw=FORUM           the photo albums of a forum
  https://tieba.baidu.com/f?kw=FORUM                 the same
  https://tieba.baidu.com/photo/p?kw=FORUM&amp;tid=POST  the pictures of one forum post
  https://xiangce.baidu.com/u/USER                   a user&apos;s photo albums
  (http:// as well; any other page of the album service is searched for its user)

Run &apos;quorvix-cli COMMAND --help&apos; for the options of a command; &apos;quorvix-cli --version&apos;.
Requests honour the http_proxy, https_proxy and no_proxy environment variables.

</source>
        <translation>用法：quorvix-cli 命令 [选项] 地址

命令：
  list 地址           获取相册页或贴吧图片页中的相册
  download 地址       获取相册后下载选中的相册（--save 文件夹）
  archive 文件        显示下载记录文件中的内容（--forget-missing）
  settings            显示下载时从 soft.dat 读取的命名规则和参数

地址：
  https://tieba.baidu.com/photo/g?kw=吧名            贴吧相册
  https://tieba.baidu.com/f?kw=吧名                  同上
  https://tieba.baidu.com/photo/p?kw=吧名&amp;tid=帖子号  一个帖子的图片
  https://xiangce.baidu.com/u/用户名                 用户的百度相册
  （也可以用 http://；百度相册的其他页面会从中查找用户）

运行 &apos;quorvix-cli 命令 --help&apos; 查看命令的选项；&apos;quorvix-cli --version&apos; 查看版本。
请求遵循环境变量 http_proxy、https_proxy 和 no_proxy。

</translation>
    </message>
    <message>
        <source>quorvix-cli: unknown command &apos;%1&apos; (see --help)</source>
        <translation>quorvix-cli：未知命令“%1”（见 --help）</translation>
    </message>
    <message>
        <source>quorvix-cli: cannot write standard output: %1</source>
        <translation>quorvix-cli：无法写入标准输出：%1</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>剩余 %1</translation>
    </message>
    <message>
        <source>no save folder given</source>
        <translation>没有给出保存路径</translation>
    </message>
    <message>
        <source>Show the naming rules, download parameters and options that a download of a
source kind takes from soft.dat (what the window&apos;s menu sets), named as the
download options name them. Options of a download change them for its run.</source>
        <translation>显示某种来源的下载从 soft.dat 中读取的命名规则、下载参数和选项（即窗口菜单中的设置），
名称与下载选项相同。下载时给出的选项只改变那一次运行。</translation>
    </message>
    <message>
        <source>The source kind, 0 to 15 (default 1: the Baidu albums and Tieba forums).</source>
        <translation>来源种类，0 到 15（默认 1：百度相册和贴吧）。</translation>
    </message>
    <message>
        <source>Print one JSON object instead of lines.</source>
        <translation>输出一个 JSON 对象，而不是按行输出。</translation>
    </message>
    <message>
        <source>Folder of soft.dat (default: soft.dat in the current folder, else ~/.config/quorvix).</source>
        <translation>soft.dat 所在的文件夹（默认：当前文件夹中有 soft.dat 时用当前文件夹，否则用 ~/.config/quorvix）。</translation>
    </message>
    <message>
        <source>quorvix-cli settings [options]</source>
        <translation>quorvix-cli settings [选项]</translation>
    </message>
    <message>
        <source>--kind must be a number from 0 to %1</source>
        <translation>--kind 必须是 0 到 %1 之间的数字</translation>
    </message>
    <message>
        <source>takes no ADDRESS (see --help)</source>
        <translation>不需要地址（见 --help）</translation>
    </message>
    <message>
        <source>%1, %2 bytes</source>
        <translation>%1，%2 字节</translation>
    </message>
    <message>
        <source>failed (%1)</source>
        <translation>失败（%1）</translation>
    </message>
    <message>
        <source>request %1 -&gt; %2, %3 ms</source>
        <translation>请求 %1 -&gt; %2，%3 毫秒</translation>
    </message>
    <message>
        <source>Listing the albums...</source>
        <translation>正在获取相册列表，请稍等...</translation>
    </message>
    <message>
        <source>Listing incomplete: %1 albums listed</source>
        <translation>获取相册列表失败，共%1个</translation>
    </message>
    <message>
        <source>Albums listed: %1</source>
        <translation>获取相册列表完成，共%1个</translation>
    </message>
    <message>
        <source>could not fetch %1 (%2)</source>
        <translation>无法获取 %1（%2）</translation>
    </message>
    <message>
        <source>(behind a proxy that re-signs connections, name its CA with --ca-certificate FILE or QUORVIX_CA_BUNDLE=FILE)</source>
        <translation>（在会重新签发连接的代理后面时，请用 --ca-certificate 文件 或 QUORVIX_CA_BUNDLE=文件 指定它的证书颁发机构）</translation>
    </message>
    <message>
        <source>Album %1/%2: %3</source>
        <translation>正在下载第%1/%2个图集：%3</translation>
    </message>
    <message>
        <source>Pictures listed: %1</source>
        <translation>已获取到%1张图片信息</translation>
    </message>
    <message>
        <source>album %1 needs a login and was not downloaded: log in with the desktop program&apos;s login window (its cookies are shared with this command), or give --cookies FILE with cookies exported from a browser</source>
        <translation>第%1个相册需要登录，未下载：请在桌面程序的登录窗口中登录（它的 Cookie 与此命令共用），或用 --cookies 文件 给出从浏览器导出的 Cookie</translation>
    </message>
    <message>
        <source>album %1 left out: another download is writing into %2</source>
        <translation>第%1个相册已跳过：另一个下载正在写入 %2</translation>
    </message>
    <message>
        <source>Downloading pictures</source>
        <translation>已开始下载图片</translation>
    </message>
    <message>
        <source>Album done: %1 pictures in %2 s</source>
        <translation>图集下载完毕：%1张图片，用时%2秒</translation>
    </message>
    <message>
        <source>Dry run stopped: nothing was fetched or written</source>
        <translation>试运行已停止：没有下载或写入任何内容</translation>
    </message>
    <message>
        <source>Dry run finished: nothing was fetched or written</source>
        <translation>试运行完毕：没有下载或写入任何内容</translation>
    </message>
    <message>
        <source>Download stopped</source>
        <translation>已停止下载</translation>
    </message>
    <message>
        <source>Download finished, but pages could not be fetched (%1)</source>
        <translation>下载完毕，有页面获取失败（%1）</translation>
    </message>
    <message>
        <source>Download not complete: %1 albums need a login</source>
        <translation>下载未完成：%1个相册需要登录</translation>
    </message>
    <message>
        <source>Lists written</source>
        <translation>下载列表已生成</translation>
    </message>
    <message>
        <source>Download finished</source>
        <translation>下载完毕</translation>
    </message>
    <message>
        <source>download archive %1: %2</source>
        <translation>下载记录文件 %1：%2</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>Keep a download archive in FILE (SQLite): pictures it holds are not fetched again, even when their files were moved or deleted; each picture saved is recorded. See &apos;quorvix-cli archive&apos;.</source>
        <translation>在文件中保存下载记录（SQLite）：记录中的图片不再下载，即使它们的文件已被移动或删除；每张保存的图片都会被记录。见 &apos;quorvix-cli archive&apos;。</translation>
    </message>
    <message>
        <source>Do not use the download archive that quorvix.ini turns on.</source>
        <translation>不使用 quorvix.ini 中打开的下载记录。</translation>
    </message>
    <message>
        <source>Hand the pictures to the aria2 daemon at URL (its JSON-RPC address, e.g. http://127.0.0.1:6800/jsonrpc) instead of fetching them; each is renamed into place when aria2 has it whole, and the job ends as its own would.</source>
        <translation>不自己下载，而是把图片交给 URL 处的 aria2 守护进程（它的 JSON-RPC 地址，例如 http://127.0.0.1:6800/jsonrpc）；aria2 下载完整后图片被改为最终名称，任务结束方式与自己下载时相同。</translation>
    </message>
    <message>
        <source>The daemon&apos;s RPC secret (also read from QUORVIX_ARIA2_SECRET).</source>
        <translation>守护进程的 RPC 密钥（也从 QUORVIX_ARIA2_SECRET 读取）。</translation>
    </message>
    <message>
        <source>Only hand the pictures over, under their final names, and end: for a daemon on another machine, whose folders this one does not see (no marker, no repairs, no archive records).</source>
        <translation>只以最终名称把图片转交出去然后结束：用于另一台机器上的守护进程，本机看不到它的文件夹（不写标记文件，不修正，不记录）。</translation>
    </message>
    <message>
        <source>Write one aria2 input file for the whole job instead of downloading (&apos;-&apos;: to standard output): &apos;aria2c -i FILE&apos; then writes the same folders and names.</source>
        <translation>不下载，为整个任务生成一个 aria2 输入文件（&apos;-&apos;：输出到标准输出）：之后 &apos;aria2c -i 文件&apos; 会写出相同的文件夹和名称。</translation>
    </message>
    <message>
        <source>Download with this program although quorvix.ini hands over to aria2.</source>
        <translation>即使 quorvix.ini 设置为交给 aria2，也由本程序下载。</translation>
    </message>
    <message>
        <source>--archive needs a file</source>
        <translation>--archive 需要一个文件</translation>
    </message>
    <message>
        <source>--archive and --no-archive exclude each other</source>
        <translation>--archive 和 --no-archive 不能同时使用</translation>
    </message>
    <message>
        <source>--no-aria2 excludes --aria2-rpc and --aria2-detach</source>
        <translation>--no-aria2 不能与 --aria2-rpc、--aria2-detach 同时使用</translation>
    </message>
    <message>
        <source>--aria2-input writes a file instead of handing over: it excludes --aria2-rpc and --aria2-detach</source>
        <translation>--aria2-input 生成文件而不是转交：不能与 --aria2-rpc、--aria2-detach 同时使用</translation>
    </message>
    <message>
        <source>--aria2-detach needs a daemon: --aria2-rpc URL, or the window&apos;s aria2 setting</source>
        <translation>--aria2-detach 需要守护进程：--aria2-rpc URL，或窗口中的 aria2 设置</translation>
    </message>
</context>
</TS>

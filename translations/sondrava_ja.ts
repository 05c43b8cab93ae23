<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>sondrava</name>
    <message>
        <source>Shows a map of Japan with one marker. For the marker&apos;s point the window gives the latitude and longitude, the JMA earthquake early-warning area and its code, the prefecture, the municipality and the ground amplification factor that J-SHIS publishes, and copies them as one key=value line (コピー, or Ctrl+C). Failures are appended to HelperError.log in the directory the program was started from. sondrava-lookup(1) answers the same questions without a window.</source>
        <translation>日本の地図をマーカ一つとともに表示します。マーカの地点について、緯度と経度、気象庁の緊急地震速報の地域とそのコード、都道府県、市区町村、J-SHIS が公開する地盤増幅率を示し、それらを key=value の一行としてコピーします（コピー、または Ctrl+C）。失敗はプログラムを起動したディレクトリの HelperError.log に追記します。sondrava-lookup(1) はウィンドウなしで同じことに答えます。</translation>
    </message>
    <message>
        <source>Usage: sondrava [options]</source>
        <translation>使用法: sondrava [オプション]</translation>
    </message>
    <message>
        <source>Shows this help and ends.</source>
        <translation>このヘルプを表示して終わります。</translation>
    </message>
    <message>
        <source>Shows the version and ends.</source>
        <translation>版を表示して終わります。</translation>
    </message>
</context>
<context>
    <name>sondrava-lookup</name>
    <message>
        <source>sondrava-lookup area: line %1 is longer than %2 bytes; answered with empty fields
</source>
        <translation>sondrava-lookup area: %1 行目が %2 バイトを超えています。空欄で答えました
</translation>
    </message>
    <message>
        <source>sondrava-lookup area: line %1 is not %2; answered with empty fields
</source>
        <translation>sondrava-lookup area: %1 行目は %2ではありません。空欄で答えました
</translation>
    </message>
    <message>
        <source>, %1% of the file, %2:%3 left</source>
        <translation>、ファイルの %1%、残り %2:%3</translation>
    </message>
    <message>
        <source>Prints AreaName&lt;TAB&gt;AreaCode&lt;TAB&gt;PrefName&lt;TAB&gt;CityName for each address; without addresses, for each line of standard input, UTF-8 or CP932 (see Input encodings in --help).</source>
        <translation>住所ごとに AreaName&lt;TAB&gt;AreaCode&lt;TAB&gt;PrefName&lt;TAB&gt;CityName（エリア名、エリアコード、都道府県、市区町村）を出力します。住所を与えなければ標準入力の各行（UTF-8 または CP932。--help の「入力の文字コード」を参照）について出力します。</translation>
    </message>
    <message>
        <source>Prints the J-SHIS ground amplification factor of the point: empty outside the covered area, &quot;error&quot; when the request failed (exit 1, the reason on standard error).</source>
        <translation>地点の J-SHIS の地盤増幅率を出力します。対象範囲の外なら空、問い合わせに失敗したら &quot;error&quot;（終了コード 1、理由は標準エラー）。</translation>
    </message>
    <message>
        <source>Prints the line the window&apos;s copy button would copy after its information button. Exit 1 when the J-SHIS request failed (the factor is then &quot;error&quot;).</source>
        <translation>ウィンドウで情報取得の後にコピーボタンがコピーする一行を出力します。J-SHIS への問い合わせに失敗したときは終了コード 1（地盤増幅率は &quot;error&quot;）。</translation>
    </message>
    <message>
        <source>Prints what the window shows for the point after 住所取得 and 情報取得, asked of GSI&apos;s reverse geocoder and J-SHIS: by default its copy line (with --profile: JSON). Exit 1 when a service failed (the reason on standard error).</source>
        <translation>住所取得と情報取得の後にウィンドウがその地点について示す内容を、地理院の逆ジオコーダと J-SHIS に問い合わせて出力します。既定はコピーと同じ一行（--profile のときは JSON）。サービスが失敗したときは終了コード 1（理由は標準エラー）。</translation>
    </message>
    <message>
        <source>Usage: sondrava-lookup SUBCOMMAND [ARGUMENT...]
   or: sondrava-lookup SUBCOMMAND --help
   or: sondrava-lookup --help | --version
Answers what the Sondrava window shows for an address or a point, without a window.

Subcommands:
</source>
        <translation>使用法: sondrava-lookup SUBCOMMAND [ARGUMENT...]
 または: sondrava-lookup SUBCOMMAND --help
 または: sondrava-lookup --help | --version
Sondrava のウィンドウが住所や地点について示す内容を、ウィンドウなしで答えます。

サブコマンド:
</translation>
    </message>
    <message>
        <source>Failed service requests are also appended to HelperError.log in the current directory,
one entry per request however often it was tried: J-SHIS&apos;s under GetMeshInfo, the
reverse geocoder&apos;s under ReverseGeocoder. Text from a service or a proxy (status lines,
error texts) is shown on standard error, in the error column and in the log with every
control, line-separator and format character escaped (\xNN, \uNNNN) and cut at 1024
characters.
</source>
        <translation>失敗したサービスへの問い合わせは、カレントディレクトリの HelperError.log にも、何度
試したかにかかわらず問い合わせごとに 1 件追記します（J-SHIS は GetMeshInfo、逆ジオ
コーダは ReverseGeocoder の文脈で）。サービスやプロキシからの文字（ステータス行、
エラー文）は、標準エラー、エラー 列、ログのどこでも、制御文字・行区切り・書式文字を
エスケープし（\xNN、\uNNNN）、1024 文字で切って示します。
</translation>
    </message>
    <message>
        <source>Input encodings of area and points:
  Lines are read one by one as they come: a line of valid UTF-8 is UTF-8 (a byte order
  mark before the first line is dropped), any other line is CP932 (Shift_JIS as
  Japanese Windows and its spreadsheets save it) when it is valid CP932; a line that is
  neither is answered as an error naming its number. --input-encoding utf-8 or cp932
  reads every line in that encoding only.
Output for spreadsheets (point and points):
  --bom                 writes a UTF-8 byte order mark first, by which a spreadsheet
                        (Excel) knows the CSV is UTF-8 instead of reading it as CP932.
</source>
        <translation>area と points の入力の文字コード:
  行は届いたものから一行ずつ読みます。UTF-8 として正しい行は UTF-8（最初の行の前の
  BOM は除く）、そうでない行は CP932 として正しければ CP932（日本語版 Windows とその
  表計算ソフトが保存する Shift_JIS）。どちらでもない行は、その行番号を付けたエラーと
  して答えます。--input-encoding utf-8 または cp932 で、すべての行をその文字コード
  だけで読みます。
表計算ソフト向けの出力（point と points）:
  --bom                 先頭に UTF-8 の BOM を書きます。表計算ソフト（Excel）は CSV を
                        CP932 としてではなく UTF-8 として読みます。
</translation>
    </message>
    <message>
        <source>Profile options of point and points:
  --profile             adds, before the error column, the site&apos;s seismic profile from
                        J-SHIS: メッシュコード (the 250 m mesh, JIS X 0410, computed
                        locally); from the shallow-structure model 表層地盤増幅率 (ARV),
                        AVS30 (m/s), 微地形区分コード and 微地形区分 (landform code and
                        name); from the hazard model 30年震度5弱以上確率,
                        30年震度5強以上確率, 30年震度6弱以上確率 and 30年震度6強以上確率
                        (probabilities of JMA intensity 5-lower, 5-upper, 6-lower and
                        6-upper or more within 30 years), as J-SHIS writes them. The copy
                        line has no room for them: --format line is refused with --profile.
  --ground-model MODEL  shallow-structure model (default V4: the 250 m mesh data of the
                        2020 national seismic hazard maps)
  --hazard-model MODEL  hazard model as YEAR/CASE/EARTHQUAKES (default Y2020/AVR/TTL_MTTL:
                        the 2020 map, average case, all earthquakes)
  --no-cache            neither reads nor writes the disk cache
The 地盤増幅率 column stays the window&apos;s (model V3, asked per point). For the profile,
J-SHIS is asked once per 250 m mesh and model in a run, and not at all for a point
outside its area; all its requests share one budget and the rules above (each of a
point&apos;s up to three questions counts toward --give-up-after). No data for a mesh
(e.g. at sea) leaves its columns empty without error. A value that fails its check
(numbers above 0, probabilities from 0 to 1, a landform name without control
characters) is left empty with the reason in the error column. Answers are kept for
30 days in $XDG_CACHE_HOME/Sondrava/jshis (~/.cache/Sondrava/jshis), at most 128 MiB:
a second run over the same sites asks J-SHIS nothing for the profile. Failures are
never kept.
Where the values are shown or published, credit them with the models used, by default:
  出典：防災科研 J-SHIS（表層地盤 V4、確率論的地震動予測地図 Y2020/AVR/TTL_MTTL）
</source>
        <translation>point と points のプロファイルのオプション:
  --profile             エラー 列の前に、J-SHIS によるその地点の地震プロファイルを
                        加えます: メッシュコード（250 m メッシュ、JIS X 0410、手元で
                        計算）、表層地盤モデルから 表層地盤増幅率（ARV）、AVS30（m/s）、
                        微地形区分コード と 微地形区分、ハザードモデルから
                        30年震度5弱以上確率、30年震度5強以上確率、30年震度6弱以上確率、
                        30年震度6強以上確率（今後 30 年以内に震度 5 弱・5 強・6 弱・
                        6 強以上の揺れに見舞われる確率）を、J-SHIS が書いたとおりに。
                        コピー行には入らないので、--profile と --format line は併用
                        できません。
  --ground-model MODEL  表層地盤モデル（既定 V4: 2020 年版全国地震動予測地図の 250 m
                        メッシュのデータ）
  --hazard-model MODEL  ハザードモデル。年版/ケース/地震 の形で（既定 Y2020/AVR/TTL_MTTL:
                        2020 年版、平均ケース、全地震）
  --no-cache            ディスクのキャッシュを読みも書きもしない
地盤増幅率 列はウィンドウと同じです（モデル V3、地点ごとに問い合わせ）。プロファイルに
ついては、J-SHIS には一回の実行で 250 m メッシュとモデルごとに一度だけ、その範囲外の
地点には一度も問い合わせません。その問い合わせはすべて一つの枠と上の決まりを共有します
（地点ごとの最大 3 つの問い合わせが、それぞれ --give-up-after に数えられます）。
メッシュのデータがない（海上など）ときは、その列をエラーにせず空にします。検査（0 より
大きい数、0 から 1 の確率、制御文字のない微地形区分名）を通らない値は空にし、理由を
エラー 列に書きます。回答は $XDG_CACHE_HOME/Sondrava/jshis（~/.cache/Sondrava/jshis）に
30 日間、最大 128 MiB 保存し、同じ地点での二回目の実行ではプロファイルを J-SHIS に問い
合わせません。失敗は保存しません。
値を表示・公表するときは、使ったモデルを添えて出典を記してください。既定では:
  出典：防災科研 J-SHIS（表層地盤 V4、確率論的地震動予測地図 Y2020/AVR/TTL_MTTL）
</translation>
    </message>
    <message>
        <source>Usage: sondrava-lookup %1 %2
%3

Exit status and the error log: sondrava-lookup --help
</source>
        <translation>使用法: sondrava-lookup %1 %2
%3

終了コードとエラーログ: sondrava-lookup --help
</translation>
    </message>
    <message>
        <source>cannot write standard output: %1</source>
        <translation>標準出力に書けません: %1</translation>
    </message>
    <message>
        <source>cannot read standard input: %1</source>
        <translation>標準入力を読めません: %1</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>%1 を開けません: %2</translation>
    </message>
    <message>
        <source>UTF-8 or CP932 text</source>
        <translation>UTF-8 または CP932 の文字列</translation>
    </message>
    <message>
        <source>UTF-8 text</source>
        <translation>UTF-8 の文字列</translation>
    </message>
    <message>
        <source>CP932 text</source>
        <translation>CP932 の文字列</translation>
    </message>
    <message>
        <source>%1 points, %2/s</source>
        <translation>%1 地点、毎秒 %2 地点</translation>
    </message>
    <message>
        <source>The same for every line LAT,LON[,LABEL] (or TAB-separated) of FILE or standard input, one result line each, in order, written as soon as its point is done (also while the input is still open), with the reason of a failure in the last column. Each service is asked at most once a second. A time-out, a 5xx or a 429 answer is tried again (default 2 retries, 30 s each) after 1 s, 2 s, 4 s... (at most a minute); that growing wait carries over to the next point until the service answers again. A 429 or 503 with Retry-After makes the next request to that service wait at least as long as asked (at most 10 minutes). After a 403, or after N points in a row that a service failed (--give-up-after, default 5; 0: never), that service is not asked again in the run, and the later points name the reason. Exit 1 when some point failed. SIGINT or SIGTERM ends it after the line being written, with the lines written so far flushed (exit 130 or 143); a second one ends it at once.</source>
        <translation>FILE または標準入力の各行 LAT,LON[,LABEL]（タブ区切りも可）について同じことを行い、一行ずつ入力の順に、その地点が済みしだい（入力がまだ開いている間も）書きます。失敗の理由は最後の列に書きます。各サービスには 1 秒に 1 回までしか問い合わせません。タイムアウト、5xx、429 の答えは 1 秒、2 秒、4 秒…（最長 1 分）待って再試行し（既定 2 回、各 30 秒）、延びた待ち時間はサービスが再び答えるまで次の地点にも引き継ぎます。Retry-After 付きの 429 か 503 を受けると、そのサービスへの次の問い合わせは求められた時間（最長 10 分）以上待ちます。403 の後、または N 地点続けて失敗したサービス（--give-up-after、既定 5、0 なら諦めない）にはその実行ではもう問い合わせず、後の地点にその理由を書きます。失敗した地点があれば終了コード 1。SIGINT か SIGTERM を受けると、書いている行を書き終え、それまでの行を書き出して終わります（終了コード 130 か 143）。二度目を受けるとすぐに終わります。</translation>
    </message>
    <message>
        <source>Exit status:
  0   every answer was given
  1   a service request failed (mesh, info, point; points: some point), or standard
      input or output failed; the reason is on standard error
  2   the command line was not understood
  130 points was stopped by SIGINT (143: SIGTERM) after its last whole line
</source>
        <translation>終了コード:
  0   すべて答えた
  1   サービスへの問い合わせが失敗した（mesh、info、point。points では一部の地点）、
      または標準入力か標準出力が失敗した。理由は標準エラーに出る
  2   コマンドラインがわからない
  130 points が SIGINT（143: SIGTERM）で、最後の完全な行の後で止められた
</translation>
    </message>
</context>
</TS>

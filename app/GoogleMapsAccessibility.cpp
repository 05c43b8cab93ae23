#include "app/GoogleMapsUnit.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QWebEngineView>

// What a screen reader says of the controls that show no caption of their own. The speed
// buttons are named by their captions and described by their hints already.
void TGoogleMapsForm::DescribeControls()
{
    SearchEditButton1->setToolTip(QStringLiteral("住所を検索して地図とマーカを移動する (Enter)"));
    SearchEditButton1->setAccessibleName(QStringLiteral("住所を検索"));
    SearchEditButton1->setAccessibleDescription(SearchEditButton1->toolTip());

    Edit1->setAccessibleName(QStringLiteral("住所"));
    Edit1->setAccessibleDescription(
        QStringLiteral("検索する住所、または住所取得で得たマーカ位置の住所。情報取得はこの住所から地域を調べる"));

    StringGrid1->setAccessibleName(QStringLiteral("地点の情報"));
    StringGrid1->setAccessibleDescription(QStringLiteral(
        "緯度、経度、エリア名、エリアコード、都道府県、市区町村、地盤増幅率。矢印キーで移動、Ctrl+C で一行にコピー"));

    WebBrowser1->setAccessibleName(QStringLiteral("地図"));
    WebBrowser1->setAccessibleDescription(QStringLiteral(
        "クリックした地点にマーカを置く。矢印キーで地図を動かし、+ と - で拡大と縮小、中央移動でマーカを中央へ"));
}

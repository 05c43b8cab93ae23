/*
 * Names a landform by its position in a fixed table.
 */
#include "core/offline/Landforms.h"

#include <array>

QString LandformName(int code)
{
    // The entries are in code order: code 1 is 山地 and code 24 is 湖沼.
    static const std::array<const char16_t*, 24> Names = {
        u"山地",         u"山麓地",     u"丘陵",
        u"火山地",       u"火山山麓地", u"火山性丘陵",
        u"岩石台地",     u"砂礫質台地", u"ローム台地",
        u"谷底低地",     u"扇状地",     u"自然堤防",
        u"後背湿地",     u"旧河道",     u"三角州・海岸低地",
        u"砂州・砂礫州", u"砂丘",       u"砂州・砂丘間低地",
        u"干拓地",       u"埋立地",     u"磯・岩礁",
        u"河原",         u"河道",       u"湖沼",
    };
    // Codes outside 1 to 24, including 0 and negatives, give a null QString.
    if (code < 1 || code > int(Names.size()))
        return {};
    return QString::fromUtf16(Names[size_t(code - 1)]);
}

/*
 * A trace sink that accepts every trace point and keeps nothing.
 */
#include "bridge/SG.ScriptGateLog.h"

void GateLog(const QString& iText)
{
    Q_UNUSED(iText);
}

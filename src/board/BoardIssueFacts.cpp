#include "board/BoardIssueFacts.h"

QString BoardIssueFacts::searchForm(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C).toLower();
}

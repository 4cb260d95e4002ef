#include "app/PerformanceTuning.h"

#include "app/AppLogging.h"
#include "app/QmlPluginsAhead.h"
#include "app/TextureAtlasSize.h"
#include "core/HeapTuning.h"

#include <QString>

#include <array>
#include <utility>

namespace {

using Piece = PerformanceTuning::Piece;

constexpr std::array<std::pair<Piece, QLatin1String>, 9> tuningPieceNames{{
    {Piece::Heap, QLatin1String("heap")},
    {Piece::Atlas, QLatin1String("atlas")},
    {Piece::Plugins, QLatin1String("plugins")},
    {Piece::Prefetch, QLatin1String("prefetch")},
    {Piece::MemoryBack, QLatin1String("memoryback")},
    {Piece::BoardTrim, QLatin1String("boardtrim")},
    {Piece::GlThread, QLatin1String("glthread")},
    {Piece::PanelsAhead, QLatin1String("panelsahead")},
    {Piece::Regroup, QLatin1String("regroup")},
}};

// Reads the switch: whether `piece` is on; with `warn`, logs every entry of
// the list it does not understand.
bool tuningSwitchLeavesOn(Piece piece, bool warn)
{
    const QString value = qEnvironmentVariable(PerformanceTuning::switchVariable).trimmed();
    if (value.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
        return false;
    if (value.isEmpty() || value.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0)
        return true;
    bool on = true;
    for (const QString &entry : value.split(u',')) {
        const QString item = entry.trimmed();
        if (item.isEmpty())
            continue;
        bool known = false;
        if (item.startsWith(u'-')) {
            const QStringView name = QStringView(item).sliced(1).trimmed();
            for (const auto &[named, text] : tuningPieceNames) {
                if (name.compare(text, Qt::CaseInsensitive) != 0)
                    continue;
                known = true;
                if (named == piece)
                    on = false;
            }
        }
        if (!known && warn)
            qCWarning(lcAppState, "%s: \"%s\" is not a tuning piece to leave out; it is ignored",
                      PerformanceTuning::switchVariable, qPrintable(item));
    }
    return on;
}

} // namespace

PerformanceTuning::PerformanceTuning(QObject *parent) : QObject(parent) {}

bool PerformanceTuning::has(Piece piece)
{
    return tuningSwitchLeavesOn(piece, false);
}

void PerformanceTuning::applyBeforeApplication()
{
    if (tuningSwitchLeavesOn(Piece::Heap, true))
        HeapTuning::keepReplySizedBlocks();
    if (has(Piece::Atlas))
        TextureAtlasSize::keepSmall();
}

void PerformanceTuning::applyAsTheOneInstance()
{
    if (has(Piece::Plugins))
        QmlPluginsAhead::load();
}

bool PerformanceTuning::fetchesStoredBoardAhead()
{
    return has(Piece::Prefetch);
}

bool PerformanceTuning::givesMemoryBack()
{
    return has(Piece::MemoryBack);
}

bool PerformanceTuning::boardGivesMemoryBack()
{
    return has(Piece::BoardTrim);
}

bool PerformanceTuning::makesGlContextOnAThread()
{
    return has(Piece::GlThread);
}

bool PerformanceTuning::readsPanelsAhead()
{
    return has(Piece::PanelsAhead);
}

bool PerformanceTuning::regroupsReleasesLater()
{
    return has(Piece::Regroup);
}

#include "app/PerformanceTuning.h"

#include "app/QmlPluginsAhead.h"
#include "app/TextureAtlasSize.h"
#include "app/UpdateRequestDelay.h"
#include "core/HeapTuning.h"

#include <QString>

PerformanceTuning::PerformanceTuning(QObject *parent) : QObject(parent) {}

bool PerformanceTuning::isOn()
{
    return qEnvironmentVariable(switchVariable).compare(QLatin1String("off"), Qt::CaseInsensitive) != 0;
}

void PerformanceTuning::applyBeforeApplication()
{
    if (!isOn())
        return;
    HeapTuning::keepReplySizedBlocks();
    TextureAtlasSize::keepSmall();
    UpdateRequestDelay::removeIdleWait();
}

void PerformanceTuning::applyAsTheOneInstance()
{
    if (isOn())
        QmlPluginsAhead::load();
}

bool PerformanceTuning::fetchesStoredBoardAhead()
{
    return isOn();
}

bool PerformanceTuning::waitsForStartingBoard()
{
    return isOn();
}

bool PerformanceTuning::givesMemoryBack()
{
    return isOn();
}

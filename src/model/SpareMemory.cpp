#include "model/SpareMemory.h"

#include "core/HeapTuning.h"
#include "model/JsonView.h"

#include <QThreadPool>

namespace SpareMemory {

void giveBackInBackground()
{
    QThreadPool::globalInstance()->start([] {
        JsonParsedDocument::releaseSpareReaders();
        HeapTuning::giveBackFreeMemory();
    });
}

} // namespace SpareMemory

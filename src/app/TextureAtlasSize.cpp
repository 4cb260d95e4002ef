#include "app/TextureAtlasSize.h"

#include <QByteArray>

namespace TextureAtlasSize {

void keepSmall()
{
    const QByteArray value = QByteArray::number(side);
    for (const char *name : {"QSG_ATLAS_WIDTH", "QSG_ATLAS_HEIGHT"}) {
        if (!qEnvironmentVariableIsSet(name))
            qputenv(name, value);
    }
}

} // namespace TextureAtlasSize

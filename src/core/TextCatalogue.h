#pragma once

#include <QTranslator>

// The app's English catalogue, compiled into it: the singular and plural
// the user reads for each text that holds a count ("Upload 1 file",
// "Upload 2 files"), written once in the code with "(s)". Installed for the
// life of this object.
class TextCatalogue
{
public:
    TextCatalogue();
    ~TextCatalogue();
    TextCatalogue(const TextCatalogue &) = delete;
    TextCatalogue &operator=(const TextCatalogue &) = delete;

    bool isInstalled() const { return m_installed; }

private:
    QTranslator m_translator;
    bool m_installed = false;
};

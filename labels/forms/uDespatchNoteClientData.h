#pragma once
#include <QImage>
#include <QString>

// What each client prints on its despatch note of its own: logos, company and address
// blocks, courier account numbers, contact lines, notices, titles and terms. The texts
// stand in uDespatchNoteClientData.cpp, one place to replace them with a client's own.
QString DespatchNoteClientText(const char *key);
QImage DespatchNoteClientLogo(const char *key);

#pragma once

// The key-code names of the page ("KeyA", "ArrowUp", ...) for the key of a keyboard packet, by
// Windows virtual key (remote layout on) or by the translation's key id (off).

#include <QHash>
#include <QLatin1String>
#include <QString>

using KeyCodeNameMap = QHash<int, QLatin1String>;

extern const KeyCodeNameMap keyCodeNamesByKeyId;
extern const KeyCodeNameMap keyCodeNamesByVirtualKey;

const KeyCodeNameMap& keyCodeNameTable(bool useRemoteKeyboardLayout);
QString normalizeKeyCodeName(const QString& name);
QString keyCodeEventType(const QString& name, bool down);
bool isKeyDownAction(int keyAction);

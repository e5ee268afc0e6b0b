#pragma once

#include <QByteArrayList>

// The switches the console gives the web engine, read by the engine when it starts (the first
// profile or page): they are added before that, to whatever the environment already gives it.
namespace EngineSwitches {

// What the console always runs the engine with. Frames of other sites run in processes of their
// own: a script there, however long it runs, does not hold the site's page.
QByteArrayList console();

// Adds the switches the engine is not given yet, after those it is.
void add(const QByteArrayList& switches);

} // namespace EngineSwitches

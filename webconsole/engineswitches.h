#pragma once

#include <QByteArrayList>

// The switches the console gives the web engine, read by the engine when it starts (the first
// profile or page): they are added before that, to whatever the environment already gives it.
namespace EngineSwitches {

// What the console always runs the engine with. Frames of other origins run in processes of their
// own: a script there, however long it runs, does not hold the site's page. That includes the
// site's host on another port and the names under it, which the engine counts as the site's own.
QByteArrayList console();

// Adds the switches the engine is not given yet, after those it is. A feature list joins the one
// already given, as the engine reads only the last of each.
void add(const QByteArrayList& switches);

} // namespace EngineSwitches

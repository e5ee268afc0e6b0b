#pragma once

#include <QApplication>

#include <memory>

#include "updater/commandlineparser.h"

class Logger;
struct Stage2Components;
struct UpdaterComponents;

// What a mode's runner works with; the entry function owns all of it.
struct RunContext
{
    Logger& logger;
    std::unique_ptr<UpdaterComponents>& components;
    std::unique_ptr<Stage2Components>& stage2Components;
    QString correlationId;
};

// Posts the runner of the mode as the first event of the application's event loop.
void postModeRunner(QApplication& application, RunContext context, const ModeArguments& arguments);

#include "updater/updateinfoprocessor.h"

// The check run's line on standard output: the chosen update as compact JSON and a line feed.
QByteArray updateJsonLine(const UpdateInfoProcessor::Update& update);

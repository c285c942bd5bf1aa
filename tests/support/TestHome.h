#pragma once

class QTemporaryDir;

// Points HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR at folders inside `home`,
// so the settings store and the runtime folder belong to this run only. Qt
// reads these variables once: call it before the application object exists.
// Also chooses the offscreen platform when none is set (test discovery runs
// binaries outside CTest's environment). False when `home` is not usable.
bool UseTemporaryHome(const QTemporaryDir& home);

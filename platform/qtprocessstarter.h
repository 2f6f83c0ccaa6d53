#pragma once

#include "platform/processstarter.h"

namespace vesk {

// Starts detached processes. On Windows the program is asked to open its
// window maximized and may take the foreground; X11 and Wayland offer no
// portable way to ask for either, so there the program opens its window as
// it likes.
class QtProcessStarter final : public ProcessStarter {
public:
    Status start(const QString &program, const QStringList &arguments) override;
};

} // namespace vesk

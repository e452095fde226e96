#pragma once

// What a list or entry window is doing.
enum class Tdostatus { doNone, doHelp, doInsert, doEdit, doDel, doChgStatus, doView, doCopy, doPrint };

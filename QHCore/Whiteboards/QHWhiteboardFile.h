#pragma once
// One board file of a collection (the value the attachment uses already name boards by).

#include "QHCore/Drawings/QHWhiteboardReferences.h"

#pragma once
// UUID text is read and written the same way in every layer; it lives with the platform layer.

#include "QHPlatform/QHUuidText.h"

#include "engine/core/graphic_item.h"

// NewItemOfKind lives with the item kinds' classes (engine/render/item_kinds.cpp).

#pragma once

// Turning clipboard content into cards, in the order callers use it: read the pasteboard
// (readPasteboard) or a drop (readDrop), classify what was read (pending), look for
// stored twins (check), then store the batch (save).
#include "BatchSave.h"
#include "CaptureReadError.h"
#include "CaptureSnapshot.h"
#include "DroppedItems.h"
#include "DuplicateCheck.h"
#include "ImageCardAssets.h"
#include "MimeDataProviders.h"
#include "PendingContent.h"

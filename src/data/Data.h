// The data subsystem's public face, the one data header other folders include: the
// resource layer (loose files, mounted archives, the handheld or desktop picture set) and
// its path clean-up, template files, value lists and the typed readings and splitting
// rules of their text, the property table and pointer list, whole-file atomic writes,
// and the screen layout pages are laid out on. What is not named here (one mounted ZIP archive) is the data folder's own.
#pragma once

#include "data/AtomicFile.h"
#include "data/PointerList.h"
#include "data/PropertyTable.h"
#include "data/ResourcePath.h"
#include "data/ResourceSet.h"
#include "data/Resources.h"
#include "data/ScreenLayout.h"
#include "data/TemplateFile.h"
#include "data/TextSplit.h"
#include "data/TextValues.h"
#include "data/ValueList.h"

// Which MenuPage a loaded template gets: the template's file name, exactly as the links,
// the command line and the relaunches name it (file prefix, page, ".properties"). A name
// that is not in the table, even one that merely contains a known page's name, gets
// the plain page.
#pragma once

#include "platform/Text.h"

class MenuPage;

const MenuPage& menuPageFor(os::WStringView pageName, os::WStringView filePrefix);

// The page kinds of the table, each in a file of its own.
const MenuPage& coverPage();
const MenuPage& introPage();
const MenuPage& vehiclePage();
const MenuPage& trackPage();
const MenuPage& playerPage();
const MenuPage& aboutPage();
const MenuPage& scoreBoardPage();

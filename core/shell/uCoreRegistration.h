#pragma once

class TScreenRegistry;

// Registers the core's own screens with the registry the main menu opens them from.
void RegisterCoreScreens(TScreenRegistry &registry);

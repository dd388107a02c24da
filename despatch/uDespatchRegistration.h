#pragma once

class TScreenRegistry;

// Registers the screens of this library with the registry the main menu opens them from.
void RegisterDespatchScreens(TScreenRegistry &registry);

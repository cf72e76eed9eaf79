#pragma once

class TfrmPrincipal;

// The start page joins the main window: embedded behind the working windows at the first
// activation, reloaded after every picture update; its banner goes to the main window's bottom
// strip and its product areas open the product search of " Geral".
void RegisterAdvertisingWindow(TfrmPrincipal& main);

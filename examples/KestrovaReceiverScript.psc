; KestrovaReceiverScript: the receiver script of the Kestrova plug-in, a starting point for your own.
;
; Kestrova calls the global functions below through the console command CGF whenever the player
; acts on the star map, and OnRequestedCallback when a script runs the console command
; "KestrovaRequestCallback fuelconsumption" or "KestrovaRequestCallback maxfuelrange".
; The names must stay exactly as they are; the script's name is the INI key sScriptName
; (Data\SFSE\Plugins\Kestrova.ini, section [Papyrus]).
;
; Values: each reading is a number with six decimals, -1 when the star map was not open or the
; field could not be read, and the word stof_exception when the field held no number (it is not a
; Float: the game's CGF passes 0.0 for it; the stand-in host notes it at the line that set the text).
;
; Compiling: with the game's own Papyrus compiler (part of the game's creation tools, not part of
; this project), from the folder that holds this file:
;   PapyrusCompiler.exe KestrovaReceiverScript.psc -f=<the game's flags file> -i=<the game's script sources> -o=<Data>\Scripts
; The compiled KestrovaReceiverScript.pex goes to Data\Scripts\ of the game; this source stays in
; Data\Scripts\Source\User\.

ScriptName KestrovaReceiverScript

; --- star map events: the fuel meter at the moment of the event --------------------------------
; afFuelConsumption: the meter's amount field; afMaxFuelRange: its data field.

Function OnLandingInputInProgress(Float afFuelConsumption, Float afMaxFuelRange) Global
    Debug.Trace("Kestrova: OnLandingInputInProgress " + afFuelConsumption + " " + afMaxFuelRange)
EndFunction

Function OnMarkerGroupContainerVisibilityChanged(Float afFuelConsumption, Float afMaxFuelRange) Global
    Debug.Trace("Kestrova: OnMarkerGroupContainerVisibilityChanged " + afFuelConsumption + " " + afMaxFuelRange)
EndFunction

Function OnMarkerGroupEntryClicked(Float afFuelConsumption, Float afMaxFuelRange) Global
    Debug.Trace("Kestrova: OnMarkerGroupEntryClicked " + afFuelConsumption + " " + afMaxFuelRange)
EndFunction

Function OnMarkerGroupEntryHoverChanged(Float afFuelConsumption, Float afMaxFuelRange) Global
    Debug.Trace("Kestrova: OnMarkerGroupEntryHoverChanged " + afFuelConsumption + " " + afMaxFuelRange)
EndFunction

Function OnShowRealCursor(Float afFuelConsumption, Float afMaxFuelRange) Global
    Debug.Trace("Kestrova: OnShowRealCursor " + afFuelConsumption + " " + afMaxFuelRange)
EndFunction

Function OnQuickSelectChange(Float afFuelConsumption, Float afMaxFuelRange) Global
    Debug.Trace("Kestrova: OnQuickSelectChange " + afFuelConsumption + " " + afMaxFuelRange)
EndFunction

Function OnHintButtonClicked(Float afFuelConsumption, Float afMaxFuelRange) Global
    Debug.Trace("Kestrova: OnHintButtonClicked " + afFuelConsumption + " " + afMaxFuelRange)
EndFunction

Function OnGalaxyFocusSystem(Float afFuelConsumption, Float afMaxFuelRange) Global
    Debug.Trace("Kestrova: OnGalaxyFocusSystem " + afFuelConsumption + " " + afMaxFuelRange)
EndFunction

Function OnCancel(Float afFuelConsumption, Float afMaxFuelRange) Global
    Debug.Trace("Kestrova: OnCancel " + afFuelConsumption + " " + afMaxFuelRange)
EndFunction

Function OnClearRoute(Float afFuelConsumption, Float afMaxFuelRange) Global
    Debug.Trace("Kestrova: OnClearRoute " + afFuelConsumption + " " + afMaxFuelRange)
EndFunction

Function OnOutpostEntrySelected(Float afFuelConsumption, Float afMaxFuelRange) Global
    Debug.Trace("Kestrova: OnOutpostEntrySelected " + afFuelConsumption + " " + afMaxFuelRange)
EndFunction

Function OnExecuteRoute(Float afFuelConsumption, Float afMaxFuelRange) Global
    Debug.Trace("Kestrova: OnExecuteRoute " + afFuelConsumption + " " + afMaxFuelRange)
EndFunction

; --- the answer to KestrovaRequestCallback ----------------------------------------------------
; afValue: the one reading asked for. The call does not say which: remember what you asked.

Function OnRequestedCallback(Float afValue) Global
    Debug.Trace("Kestrova: OnRequestedCallback " + afValue)
EndFunction

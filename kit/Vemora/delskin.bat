@echo off
rem Run by the updater after it has copied a new version over this folder:
rem removes what the update left here, the downloaded "update.zip" and the
rem staging folder "skin" (which the updater itself removes once the copy is
rem checked). It runs twice at once, so each step is harmless when there is
rem nothing left to do or the other run has done it.
setlocal
set "product=%~dp0"
if exist "%product%skin\" rd /s /q "%product%skin"
if exist "%product%update.zip" del /f /q "%product%update.zip"
endlocal

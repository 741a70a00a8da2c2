@echo off
rem Velmor Studio: serves the page on http://127.0.0.1:8080/ and opens it in
rem the browser; Ctrl-C in this window, or closing it, stops it.
cd /d "%~dp0"
node --version >nul 2>nul
if errorlevel 1 (
  echo Velmor Studio needs Node.js 18 or newer: install it from https://nodejs.org/ and start velmor-studio again.
  pause
  exit /b 1
)
node server.js --open %*
if errorlevel 1 pause

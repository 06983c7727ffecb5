// The section kalvo as the server reads it, for the desktop and the web extension alike:
// the settings that are set, without the command, which is the client's own.
'use strict';

// A setting's value where the user set it, else undefined: a default sent along would
// override the project's .kalvo-checkrc, which holds beneath the settings.
function userValue(configuration, key) {
  const seen = configuration.inspect(key);
  if (!seen) return configuration.get(key);
  for (const scope of [
    'workspaceFolderLanguageValue',
    'workspaceLanguageValue',
    'globalLanguageValue',
    'workspaceFolderValue',
    'workspaceValue',
    'globalValue',
  ]) {
    if (seen[scope] !== undefined) return seen[scope];
  }
  return undefined;
}

// vscode is the editor's API module, passed in so that this file needs no module of its own.
function serverSettings(vscode) {
  const configuration = vscode.workspace.getConfiguration('kalvo');
  const settings = {};
  const synonyms = configuration.get('synonyms');
  if (synonyms) settings.synonyms = synonyms;
  const baseline = configuration.get('baseline');
  if (baseline) settings.baseline = baseline;
  for (const key of ['lineLength', 'checks']) {
    const value = userValue(configuration, key);
    if (value !== undefined) settings[key] = value;
  }
  return settings;
}

module.exports = { serverSettings };

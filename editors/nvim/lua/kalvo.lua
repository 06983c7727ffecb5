-- kalvo-lsp in Neovim's built-in client, from Neovim 0.7 on.
--
--   vim.opt.runtimepath:append('/usr/share/kalvo/editors/vim')  -- the .kvx file type
--   vim.opt.runtimepath:append('/usr/share/kalvo/editors/nvim') -- this module
--   require('kalvo').setup({ settings = { kalvo = { checks = { '-Wall' } } } })
--
-- Every buffer of file type kvx (a .kvx source) or kalvosyn (kalvo.syn) is attached to one
-- kalvo-lsp per workspace folder: the nearest folder above the file that holds one of
-- root_markers, else the file's own folder. The synonym file is attached too, so that its
-- unsaved text is what the server reads and its own findings show on it.
local M = {}

local defaults = {
  cmd = { 'kalvo-lsp' },
  filetypes = { 'kvx', 'kalvosyn' },
  root_markers = { '.git', '.hg', '.svn' },
  -- { kalvo = { synonyms = ..., lineLength = ..., checks = { ... } } }: sent at start and
  -- answered when the server asks for the section kalvo.
  settings = {},
  -- Passed on to the client as they are (on_attach, capabilities, handlers, ...).
  client = {},
}

local options = vim.deepcopy(defaults)
-- Client ids of the servers started here by workspace folder, for Neovim without
-- vim.lsp.start (0.7), which has to reuse them itself.
local clients = {}

local function exists(path)
  return vim.loop.fs_stat(path) ~= nil
end

-- Neovim 0.11 made the client's functions methods.
local function notify(client, method, params)
  if vim.fn.has('nvim-0.11') == 1 then
    return client:notify(method, params)
  end
  return client.notify(method, params)
end

-- The workspace folder of a file: the nearest folder holding a root marker.
function M.root_dir(file)
  local folder = vim.fn.fnamemodify(file, ':p:h')
  local current = folder
  while true do
    for _, marker in ipairs(options.root_markers) do
      if exists(current .. '/' .. marker) then
        return current
      end
    end
    local parent = vim.fn.fnamemodify(current, ':h')
    if parent == current then
      return folder
    end
    current = parent
  end
end

-- The settings as the server reads them: Neovim sends an empty table as a JSON array, so
-- an empty section kalvo (and empty settings) go as an empty object.
local function settings_object()
  local settings = vim.deepcopy(options.settings)
  if type(settings.kalvo) == 'table' and next(settings.kalvo) == nil then
    settings.kalvo = vim.empty_dict()
  end
  if next(settings) == nil then
    return vim.empty_dict()
  end
  return settings
end

local function client_config(root)
  local settings = settings_object()
  return vim.tbl_extend('force', {
    name = 'kalvo-lsp',
    cmd = options.cmd,
    root_dir = root,
    workspace_folders = { { uri = vim.uri_from_fname(root), name = root } },
    settings = settings,
    init_options = settings,
  }, options.client)
end

-- kalvo-lsp reads a synonym file that is not open from disk, and asks the editor to tell it
-- when one changes there. Neovim's client offers that only on some systems and from some
-- version on (0.7 never), so where it does not, the folders that may hold the synonym file of a source (its own and
-- those above it up to the workspace folder, and the one of the setting synonyms) are
-- watched here, and each change of a file of that name in them is told to the server.
local watched = {}

local function synonym_names()
  local names = { ['kalvo.syn'] = true }
  local setting = type(options.settings.kalvo) == 'table' and options.settings.kalvo.synonyms
  if type(setting) == 'string' and setting ~= '' then
    names[vim.fn.fnamemodify(setting, ':t')] = true
  end
  return names
end

local function client_watches_files(client)
  local capabilities = client.config.capabilities or vim.lsp.protocol.make_client_capabilities()
  local watch = capabilities.workspace and capabilities.workspace.didChangeWatchedFiles
  return watch and watch.dynamicRegistration == true
end

local function tell_change(folder, name)
  local entry = watched[folder]
  local path = folder .. '/' .. name
  -- Made or changed: read again; gone: the server looks for another.
  local change = { uri = vim.uri_from_fname(path), type = exists(path) and 2 or 3 }
  for id in pairs(entry.clients) do
    local client = vim.lsp.get_client_by_id(id)
    if client then
      notify(client, 'workspace/didChangeWatchedFiles', { changes = { change } })
    else
      entry.clients[id] = nil
    end
  end
end

local function watch_folder(folder, id)
  local entry = watched[folder]
  if not entry then
    local handle = vim.loop.new_fs_event()
    if not handle then
      return
    end
    entry = { handle = handle, clients = {} }
    watched[folder] = entry
    handle:start(folder, {}, vim.schedule_wrap(function(err, name)
      if not err and name and synonym_names()[name] then
        tell_change(folder, name)
      end
    end))
  end
  entry.clients[id] = true
end

local function watch_synonyms(file, root, id)
  local client = vim.lsp.get_client_by_id(id)
  if not client or client_watches_files(client) then
    return
  end
  local folder = vim.fn.fnamemodify(file, ':p:h')
  while true do
    watch_folder(folder, id)
    local parent = vim.fn.fnamemodify(folder, ':h')
    if folder == root or parent == folder then
      break
    end
    folder = parent
  end
  local setting = type(options.settings.kalvo) == 'table' and options.settings.kalvo.synonyms
  if type(setting) == 'string' and setting ~= '' then
    local path = setting:sub(1, 1) == '/' and setting or root .. '/' .. setting
    watch_folder(vim.fn.fnamemodify(path, ':p:h'), id)
  end
end

-- Starts kalvo-lsp for the workspace folder of the buffer, or reuses the one running
-- there, and attaches the buffer to it.
function M.attach(bufnr)
  bufnr = bufnr or vim.api.nvim_get_current_buf()
  local file = vim.api.nvim_buf_get_name(bufnr)
  if file == '' then
    return nil
  end
  local root = M.root_dir(file)
  local id
  if vim.lsp.start then
    id = vim.lsp.start(client_config(root), { bufnr = bufnr })
  else
    id = clients[root]
    local client = id and vim.lsp.get_client_by_id(id)
    if not client or client.is_stopped() then
      id = vim.lsp.start_client(client_config(root))
      clients[root] = id
    end
    if id then
      vim.lsp.buf_attach_client(bufnr, id)
    end
  end
  if id then
    watch_synonyms(file, root, id)
  end
  return id
end

function M.setup(user)
  -- Each option given replaces the default whole: a list of root markers, say, is not
  -- merged with the default one.
  options = vim.tbl_extend('force', vim.deepcopy(defaults), user or {})
  local group = vim.api.nvim_create_augroup('kalvo_lsp', { clear = true })
  vim.api.nvim_create_autocmd('FileType', {
    group = group,
    pattern = options.filetypes,
    callback = function(args)
      M.attach(args.buf)
    end,
  })
end

return M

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

-- Starts kalvo-lsp for the workspace folder of the buffer, or reuses the one running
-- there, and attaches the buffer to it.
function M.attach(bufnr)
  bufnr = bufnr or vim.api.nvim_get_current_buf()
  local file = vim.api.nvim_buf_get_name(bufnr)
  if file == '' then
    return nil
  end
  local root = M.root_dir(file)
  if vim.lsp.start then
    return vim.lsp.start(client_config(root), { bufnr = bufnr })
  end
  local id = clients[root]
  local client = id and vim.lsp.get_client_by_id(id)
  if not client or client.is_stopped() then
    id = vim.lsp.start_client(client_config(root))
    if not id then
      return nil
    end
    clients[root] = id
  end
  vim.lsp.buf_attach_client(bufnr, id)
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

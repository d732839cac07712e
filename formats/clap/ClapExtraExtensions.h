#pragma once

/*  CLAP 1.1 extensions that the system's CLAP headers (Debian's dpf-source set) do not
    declare: tail, render, audio-ports-config and the context menu. The layouts and ids are
    those of the CLAP 1.1 API; the CLAP module and the headless host both use them.

    Include <clap/plugin.h> (or anything that includes it) first. */

#include <clap/plugin.h>
#include <clap/string-sizes.h>

#ifdef __cplusplus
extern "C" {
#endif

//==============================================================================
// Tail

static CLAP_CONSTEXPR const char CLAP_EXT_TAIL[] = "clap.tail";

typedef struct clap_plugin_tail {
   // Tail length in samples; INT32_MAX or more means an infinite tail.
   // [main-thread, audio-thread]
   uint32_t(CLAP_ABI *get)(const clap_plugin_t *plugin);
} clap_plugin_tail_t;

typedef struct clap_host_tail {
   // [audio-thread]
   void(CLAP_ABI *changed)(const clap_host_t *host);
} clap_host_tail_t;

//==============================================================================
// Render mode

static CLAP_CONSTEXPR const char CLAP_EXT_RENDER[] = "clap.render";

enum {
   // Realtime processing (the default).
   CLAP_RENDER_REALTIME = 0,

   // Offline processing: the host may take as long as it needs per block.
   CLAP_RENDER_OFFLINE = 1,
};
typedef int32_t clap_plugin_render_mode;

typedef struct clap_plugin_render {
   // True if the plug-in can only process in realtime.
   // [main-thread]
   bool(CLAP_ABI *has_hard_realtime_requirement)(const clap_plugin_t *plugin);

   // [main-thread]
   bool(CLAP_ABI *set)(const clap_plugin_t *plugin, clap_plugin_render_mode mode);
} clap_plugin_render_t;

//==============================================================================
// Audio ports configurations

static CLAP_CONSTEXPR const char CLAP_EXT_AUDIO_PORTS_CONFIG[] = "clap.audio-ports-config";

typedef struct clap_audio_ports_config {
   clap_id id;
   char    name[CLAP_NAME_SIZE];

   uint32_t input_port_count;
   uint32_t output_port_count;

   // main input
   bool        has_main_input;
   uint32_t    main_input_channel_count;
   const char *main_input_port_type;

   // main output
   bool        has_main_output;
   uint32_t    main_output_channel_count;
   const char *main_output_port_type;
} clap_audio_ports_config_t;

typedef struct clap_plugin_audio_ports_config {
   // [main-thread]
   uint32_t(CLAP_ABI *count)(const clap_plugin_t *plugin);

   // [main-thread]
   bool(CLAP_ABI *get)(const clap_plugin_t       *plugin,
                       uint32_t                   index,
                       clap_audio_ports_config_t *config);

   // Applies the configuration; only while deactivated. The host rescans the audio ports
   // afterwards.
   // [main-thread & !active]
   bool(CLAP_ABI *select)(const clap_plugin_t *plugin, clap_id config_id);
} clap_plugin_audio_ports_config_t;

typedef struct clap_host_audio_ports_config {
   // [main-thread]
   void(CLAP_ABI *rescan)(const clap_host_t *host);
} clap_host_audio_ports_config_t;

//==============================================================================
// Context menu (still a draft in CLAP 1.1; later versions keep the same layout under
// "clap.context-menu/1")

static CLAP_CONSTEXPR const char CLAP_EXT_CONTEXT_MENU[] = "clap.context-menu.draft/0";
static CLAP_CONSTEXPR const char CLAP_EXT_CONTEXT_MENU_STABLE[] = "clap.context-menu/1";

enum {
   CLAP_CONTEXT_MENU_TARGET_KIND_GLOBAL = 0,
   CLAP_CONTEXT_MENU_TARGET_KIND_PARAM = 1,
};

typedef struct clap_context_menu_target {
   uint32_t kind;
   clap_id  id;
} clap_context_menu_target_t;

enum {
   CLAP_CONTEXT_MENU_ITEM_ENTRY,          // data: const clap_context_menu_entry_t*
   CLAP_CONTEXT_MENU_ITEM_CHECK_ENTRY,    // data: const clap_context_menu_check_entry_t*
   CLAP_CONTEXT_MENU_ITEM_SEPARATOR,      // data: NULL
   CLAP_CONTEXT_MENU_ITEM_BEGIN_SUBMENU,  // data: const clap_context_menu_submenu_t*
   CLAP_CONTEXT_MENU_ITEM_END_SUBMENU,    // data: NULL
   CLAP_CONTEXT_MENU_ITEM_TITLE,          // data: const clap_context_menu_item_title_t*
};
typedef uint32_t clap_context_menu_item_kind_t;

typedef struct clap_context_menu_entry {
   const char *label;
   bool        is_enabled;
   clap_id     action_id;
} clap_context_menu_entry_t;

typedef struct clap_context_menu_check_entry {
   const char *label;
   bool        is_enabled;
   bool        is_checked;
   clap_id     action_id;
} clap_context_menu_check_entry_t;

typedef struct clap_context_menu_item_title {
   const char *title;
   bool        is_enabled;
} clap_context_menu_item_title_t;

typedef struct clap_context_menu_submenu {
   const char *label;
   bool        is_enabled;
} clap_context_menu_submenu_t;

// Only valid on the thread and during the call that provided it.
typedef struct clap_context_menu_builder {
   void *ctx;

   bool(CLAP_ABI *add_item)(const struct clap_context_menu_builder *builder,
                            clap_context_menu_item_kind_t           item_kind,
                            const void                             *item_data);

   bool(CLAP_ABI *supports)(const struct clap_context_menu_builder *builder,
                            clap_context_menu_item_kind_t           item_kind);
} clap_context_menu_builder_t;

typedef struct clap_plugin_context_menu {
   // A null target means the global context.
   // [main-thread]
   bool(CLAP_ABI *populate)(const clap_plugin_t               *plugin,
                            const clap_context_menu_target_t  *target,
                            const clap_context_menu_builder_t *builder);

   // [main-thread]
   bool(CLAP_ABI *perform)(const clap_plugin_t              *plugin,
                           const clap_context_menu_target_t *target,
                           clap_id                           action_id);
} clap_plugin_context_menu_t;

typedef struct clap_host_context_menu {
   // [main-thread]
   bool(CLAP_ABI *populate)(const clap_host_t                 *host,
                            const clap_context_menu_target_t  *target,
                            const clap_context_menu_builder_t *builder);

   // [main-thread]
   bool(CLAP_ABI *perform)(const clap_host_t                *host,
                           const clap_context_menu_target_t *target,
                           clap_id                           action_id);

   // [main-thread]
   bool(CLAP_ABI *can_popup)(const clap_host_t *host);

   // [main-thread]
   bool(CLAP_ABI *popup)(const clap_host_t                *host,
                         const clap_context_menu_target_t *target,
                         int32_t                           screen_index,
                         int32_t                           x,
                         int32_t                           y);
} clap_host_context_menu_t;

#ifdef __cplusplus
}
#endif
